// A region as a list of disjoint rectangles: what is left of a window once the windows
// stacked above it are cut away.
#pragma once

#include "core/capture/display_chooser.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillory {

// A rectangle of whole pixels, as window systems report them.
struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const PixelRect&) const = default;
    std::int64_t area() const { return std::int64_t(width) * height; }
    ScreenRect screenRect() const { return {double(x), double(y), double(width), double(height)}; }
};

namespace RectRegion {

// The whole pixels of a rectangle given in global screen coordinates (edges rounded).
PixelRect pixelRect(const ScreenRect& rect);

std::optional<PixelRect> intersection(const PixelRect& a, const PixelRect& b);

// The parts of `region` outside `cut`.
std::vector<PixelRect> subtract(const std::vector<PixelRect>& region, const PixelRect& cut);

}  // namespace RectRegion
}  // namespace quillory
