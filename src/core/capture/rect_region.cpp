#include "core/capture/rect_region.h"

#include <algorithm>
#include <cmath>

namespace quillory::RectRegion {

PixelRect pixelRect(const ScreenRect& rect) {
    const double left = std::min(rect.x, rect.x + rect.width), right = std::max(rect.x, rect.x + rect.width);
    const double top = std::min(rect.y, rect.y + rect.height), bottom = std::max(rect.y, rect.y + rect.height);
    auto round = [](double v) { return std::int32_t(std::lround(std::clamp(v, -1e9, 1e9))); };
    return {round(left), round(top), round(right) - round(left), round(bottom) - round(top)};
}

std::optional<PixelRect> intersection(const PixelRect& a, const PixelRect& b) {
    const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
    const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(a.x) + a.width, std::int64_t(b.x) + b.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(a.y) + a.height, std::int64_t(b.y) + b.height);
    if (right <= left || bottom <= top) return std::nullopt;
    return PixelRect{std::int32_t(left), std::int32_t(top), std::int32_t(right - left), std::int32_t(bottom - top)};
}

std::vector<PixelRect> subtract(const std::vector<PixelRect>& region, const PixelRect& cut) {
    std::vector<PixelRect> result;
    for (const PixelRect& r : region) {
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
        if (common->x > r.x) result.push_back({r.x, common->y, common->x - r.x, common->height});
        if (cutRight < right) result.push_back({cutRight, common->y, right - cutRight, common->height});
    }
    return result;
}

}  // namespace quillory::RectRegion
