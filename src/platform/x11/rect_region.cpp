/*
 * Region arithmetic on screen rectangles: intersection clips two rectangles, and subtract uses it
 * to split each rectangle of a region into at most four disjoint pieces around the part a cut
 * covers.
 */
#include "platform/x11/rect_region.h"

#include <algorithm>

namespace quillory::x11 {

// Edges are summed in 64 bits so x + width cannot overflow, and rectangles that only touch give
// none. For example, {0,0,10,10} and {5,5,10,10} meet in {5,5,5,5}.
std::optional<ScreenRect> intersection(const ScreenRect& a, const ScreenRect& b) {
    const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
    const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(a.x) + a.width, std::int64_t(b.x) + b.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(a.y) + a.height, std::int64_t(b.y) + b.height);
    if (right <= left || bottom <= top) return std::nullopt;
    return ScreenRect{std::int32_t(left), std::int32_t(top), std::int32_t(right - left), std::int32_t(bottom - top)};
}

std::vector<ScreenRect> subtract(const std::vector<ScreenRect>& region, const ScreenRect& cut) {
    std::vector<ScreenRect> result;
    for (const ScreenRect& r : region) {
        const auto common = intersection(r, cut);
        if (!common) {
            result.push_back(r);
            continue;
        }
        const std::int32_t right = r.x + r.width;
        const std::int32_t bottom = r.y + r.height;
        const std::int32_t cutRight = common->x + common->width;
        const std::int32_t cutBottom = common->y + common->height;
        // Full-width bands above and below the cut, then the pieces beside it.
        if (common->y > r.y) result.push_back({r.x, r.y, r.width, common->y - r.y});
        if (cutBottom < bottom) result.push_back({r.x, cutBottom, r.width, bottom - cutBottom});
        // The side pieces span only the cut's rows, so no piece overlaps a band. For example,
        // {0,0,10,10} less {3,3,4,4} leaves {0,0,10,3}, {0,7,10,3}, {0,3,3,4} and {7,3,3,4}.
        if (common->x > r.x) result.push_back({r.x, common->y, common->x - r.x, common->height});
        if (cutRight < right) result.push_back({cutRight, common->y, right - cutRight, common->height});
    }
    return result;
}

}  // namespace quillory::x11
