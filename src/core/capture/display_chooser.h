// Picks the display that holds the front window.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace quillory {

// A rectangle in global screen coordinates; a negative width or height extends to the
// left or upwards.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ScreenRect&) const = default;
};

namespace DisplayChooser {

// The index of the display that overlaps the window most (the earlier of equal overlaps),
// or none when no display overlaps it by a positive area.
std::optional<std::size_t> best(const ScreenRect& window, const std::vector<ScreenRect>& displays);

}  // namespace DisplayChooser
}  // namespace quillory
