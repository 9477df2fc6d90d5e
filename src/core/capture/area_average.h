// Shrinking a screenshot by area averaging: every output pixel is the mean of the source
// area it covers, so thin text strokes fade evenly instead of vanishing or aliasing.
#pragma once

#include "core/capture/screen_image.h"

#include <cstddef>
#include <cstdint>

namespace quillory {

struct ImageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ImageSize&) const = default;
};

namespace AreaAverage {

// The size of a picture of `width` x `height` scaled to at most `maxWidth` wide, keeping the
// aspect and never enlarging: each side truncated toward zero, at least 1.
ImageSize cappedSize(std::int32_t width, std::int32_t height, std::int32_t maxWidth);

// `source` holds 4 bytes per pixel (blue, green, red, unused), rows `stride` bytes apart.
// The result has the requested size (no larger than the source) and the same layout; the
// fourth byte means nothing.
ScreenImage shrink(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                   std::size_t stride, ImageSize to);

}  // namespace AreaAverage
}  // namespace quillory
