// A region as a list of disjoint rectangles: what is left of a window once the windows
// stacked above it are cut away.
#pragma once

#include "core/capture/screen_source.h"

#include <optional>
#include <vector>

namespace quillory::x11 {

std::optional<ScreenRect> intersection(const ScreenRect& a, const ScreenRect& b);

// The parts of `region` outside `cut`.
std::vector<ScreenRect> subtract(const std::vector<ScreenRect>& region, const ScreenRect& cut);

}  // namespace quillory::x11
