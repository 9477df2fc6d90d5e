#include "core/capture/rect_region.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

std::int64_t areaOf(const std::vector<PixelRect>& region) {
    std::int64_t total = 0;
    for (const auto& r : region) total += r.area();
    return total;
}

TEST(RectRegion, SubtractLeavesExactlyThePartsOutsideTheCut) {
    const PixelRect window{100, 100, 400, 300};
    struct Case {
        const char* what;
        PixelRect cut;
        std::int64_t remaining;
    };
    const Case cases[] = {
        {"apart", {600, 100, 50, 50}, 400 * 300},
        {"touching the right edge only", {500, 100, 50, 300}, 400 * 300},
        {"covering it all", {0, 0, 1000, 1000}, 0},
        {"a hole in the middle", {200, 200, 100, 100}, 400 * 300 - 100 * 100},
        {"over the top-left corner", {50, 50, 100, 100}, 400 * 300 - 50 * 50},
        {"a band across", {0, 150, 1000, 20}, 400 * 300 - 400 * 20},
    };
    for (const auto& c : cases) {
        const auto region = RectRegion::subtract({window}, c.cut);
        EXPECT_EQ(areaOf(region), c.remaining) << c.what;
        for (std::size_t i = 0; i < region.size(); ++i) {
            EXPECT_FALSE(RectRegion::intersection(region[i], c.cut)) << c.what;
            EXPECT_EQ(RectRegion::intersection(region[i], window), region[i]) << c.what;
            for (std::size_t j = i + 1; j < region.size(); ++j)
                EXPECT_FALSE(RectRegion::intersection(region[i], region[j])) << c.what;
        }
    }
}

TEST(RectRegion, IntersectionOfRectanglesThatOnlyTouchIsNone) {
    EXPECT_FALSE(RectRegion::intersection({0, 0, 10, 10}, {10, 0, 10, 10}));
    EXPECT_FALSE(RectRegion::intersection({0, 0, 10, 10}, {0, 10, 10, 10}));
    EXPECT_EQ(RectRegion::intersection({0, 0, 10, 10}, {5, -5, 10, 10}), (PixelRect{5, 0, 5, 5}));
}

}  // namespace
}  // namespace quillory
