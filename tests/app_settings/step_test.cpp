// The nearest position of a stepped setting, and the retention's slider, where "forever"
// counts as the longest.
#include "app/model/app_model.h"
#include "app/settings/history_section.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace quillory {
namespace {

TEST(Step, FindsTheNearestEntryAndKeepsTheEarlierOfATie) {
    struct Case {
        double seconds;
        double position;
    };
    const Case cases[] = {
        {25, 6},     // as far from 20 as from 30: 20 wins
        {20, 6},  {30, 7}, {43, 8},
        {0.5, 0},    // below the first entry
        {1000, 12},  // beyond the last
        {-5, 0},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(AppModel::step(c.seconds, AppModel::intervals), c.position) << c.seconds;
    EXPECT_EQ(AppModel::step(12.5, AppModel::refreshMinutes), 1);
}

TEST(Step, FewerThanTwoEntriesGiveTheFirstPosition) {
    EXPECT_EQ(AppModel::step(7, std::vector<int>{}), 0);
    EXPECT_EQ(AppModel::step(7, std::vector<int>{3}), 0);
    EXPECT_EQ(AppModel::step(7, std::array<int, 2>{3, 8}), 1);
}

TEST(Step, FarApartIntegersDoNotOverflow) {
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    EXPECT_EQ(AppModel::step(least, std::array<int, 2>{most, 0}), 1);
    EXPECT_EQ(AppModel::step(most, std::array<int, 2>{least, most - 1}), 1);
}

TEST(RetentionPosition, ForeverIsTheLongest) {
    struct Case {
        int days;
        int position;
    };
    const Case cases[] = {
        {1, 0}, {7, 2}, {365, 8},
        {50, 5},   // nearer 60 than 30
        {45, 4},   // as near 30 as 60: the earlier
        {400, 8},  // nearer a year than forever
        {0, 9},    // forever
        {-3, 9},   // below 1 also reads as forever
    };
    for (const Case& c : cases) EXPECT_EQ(HistorySection::retentionPosition(c.days), c.position) << c.days;
}

}  // namespace
}  // namespace quillory
