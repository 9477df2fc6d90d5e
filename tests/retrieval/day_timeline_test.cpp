/*
 * Checks DayTimeline, which picks a day's time extent from capture timestamps, zooms a window
 * inside those bounds, maps times to fractions of the window, and lays out hour ticks and
 * application icons along a strip of a given width. A fixture pins the zone to Europe/Berlin and
 * offers an ordinary day plus the 23- and 25-hour days of the daylight-saving switches, so each
 * rule is also checked where wall hours and real hours differ. Timelines are built either from a
 * date, timestamps, calendar and minimum span, or straight from a window and bounds; zoomed and
 * atLatest return new timelines with the same bounds. The last tests cover partitioningIndex, a
 * search for the first element where a condition holds.
 */
#include "core/retrieval/day_timeline.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace quillory {
namespace {

class DayTimelineTest : public ::testing::Test {
protected:
    // Declared before calendar, so the zone is already in force when calendar is built; members
    // initialise in declaration order.
    ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar;

    static constexpr CivilDate ordinary{2024, 6, 12};
    static constexpr CivilDate springForward{2024, 3, 31};  // 23 hours: 02:00 does not exist
    static constexpr CivilDate fallBack{2024, 10, 27};      // 25 hours: 02:00 comes twice

    double at(CivilDate date, int hour, int minute = 0, double second = 0) const {
        return calendar.instant(date, hour, minute, second);
    }
    // Takes the start of the next calendar day rather than start plus 86400 seconds, so it stays
    // right on the 23- and 25-hour days.
    double midnightAfter(CivilDate date) const { return calendar.startOf(Calendar::addDays(date, 1)); }
    DateInterval between(CivilDate date, int fromHour, int fromMinute, int toHour, int toMinute) const {
        return DateInterval::between(at(date, fromHour, fromMinute), at(date, toHour, toMinute));
    }
};

TEST_F(DayTimelineTest, ADayWithoutItsOwnCapturesIsTheWholeCalendarDay) {
    struct Case {
        CivilDate date;
        double hours;
    };
    // The expected durations come from the day itself: 23 × 3600 = 82800 seconds on the spring
    // day, 25 × 3600 = 90000 in autumn.
    for (const Case c : {Case{ordinary, 24}, Case{springForward, 23}, Case{fallBack, 25}}) {
        const double start = calendar.startOf(c.date);
        const double end = midnightAfter(c.date);
        // An empty list, and one whose times all fall outside the day (a second before it, its
        // end, two hours after); either must leave the whole day as bounds.
        const std::vector<std::vector<double>> lists = {
            {},
            {start - 1, end, end + 7200},  // the day's end belongs to the next day
        };
        for (const auto& timestamps : lists) {
            // The first argument only names the day, since start plus 5000 seconds lies within it;
            // the 7200-second minimum span plays no part when the day has no captures.
            const DayTimeline timeline(start + 5000, timestamps, calendar, 7200);
            EXPECT_EQ(timeline.bounds, DateInterval::between(start, end));
            EXPECT_EQ(timeline.window, timeline.bounds);
            EXPECT_EQ(timeline.bounds.duration, c.hours * 3600);
        }
    }
}

TEST_F(DayTimelineTest, TheExtentIsTheWholeHoursAroundTheCapturesGrownLaterFirst) {
    struct Case {
        CivilDate date;
        std::vector<std::pair<int, int>> captures;  // hour, minute
        double minimumSpan;
        double expectedStart;
        double expectedEnd;
    };
    // First case: captures from 10:05 to 10:40 round out to 10:00–11:00, one hour, below the
    // 7200-second minimum, so the end grows to 12:00. At 23:10 the end cannot pass midnight, so
    // the start grows back to 22:00 instead. With a minimum of 0 a single capture still takes its
    // whole hour, 12:00–13:00.
    const Case cases[] = {
        {ordinary, {{10, 5}, {10, 40}, {10, 20}}, 7200, at(ordinary, 10), at(ordinary, 12)},
        {ordinary, {{23, 10}}, 7200, at(ordinary, 22), midnightAfter(ordinary)},
        {ordinary, {{15, 20}, {9, 15}}, 7200, at(ordinary, 9), at(ordinary, 16)},
        {ordinary, {{0, 0}}, 7200, at(ordinary, 0), at(ordinary, 2)},
        {ordinary, {{12, 30}}, 0, at(ordinary, 12), at(ordinary, 13)},
        {ordinary, {{23, 59}}, 3 * 3600, at(ordinary, 21), midnightAfter(ordinary)},
        // The hour after 01:00 on the spring day is 03:00; two real hours reach 04:00.
        {springForward, {{1, 30}}, 7200, at(springForward, 1), at(springForward, 4)},
        {springForward, {{22, 30}}, 4 * 3600, at(springForward, 20), midnightAfter(springForward)},
        // 02:30 of the first (summer time) pass; its hour and the next real hour.
        {fallBack, {{2, 30}}, 7200, at(fallBack, 2), at(fallBack, 2) + 7200},
        // The whole day is shorter than the minimum: the extent stops at the day.
        {fallBack, {{12, 0}}, 30 * 3600, calendar.startOf(fallBack), midnightAfter(fallBack)},
    };
    for (const auto& c : cases) {
        std::vector<double> timestamps;
        for (const auto& [h, m] : c.captures) timestamps.push_back(at(c.date, h, m));
        // Ten minutes before the day: a capture of another day, which must not widen the extent.
        timestamps.push_back(calendar.startOf(c.date) - 600);  // the day before: ignored
        // The first timestamp, a capture of the day under test, chooses the day.
        const DayTimeline timeline(timestamps.front(), timestamps, calendar, c.minimumSpan);
        EXPECT_EQ(timeline.bounds, DateInterval::between(c.expectedStart, c.expectedEnd))
            << c.date.month << "/" << c.date.day << " " << c.captures.front().first << ":"
            << c.captures.front().second;
        EXPECT_EQ(timeline.window, timeline.bounds);
    }
}

TEST_F(DayTimelineTest, ZoomingIsRelativeToTheBoundsAndStaysInside) {
    const DateInterval bounds = between(ordinary, 8, 0, 18, 0);
    const DayTimeline timeline(bounds, bounds);
    struct Case {
        double scale;
        std::optional<double> around;
        DateInterval expected;
    };
    // Bounds are 08:00–18:00, ten hours, so scale 4 gives a 2.5-hour window. Around 09:00 it would
    // be 07:45–10:15, so it is pushed to start at 08:00; with no centre it sits on the bounds'
    // middle, 11:45–14:15. Scales of 1 or less show the bounds, and 1e9 stops at a 120-second
    // window, a minute either side of the centre, or starting at 08:00 when the centre is the
    // start.
    const Case cases[] = {
        {4, at(ordinary, 9), between(ordinary, 8, 0, 10, 30)},
        {4, std::nullopt, between(ordinary, 11, 45, 14, 15)},
        {4, at(ordinary, 17, 30), between(ordinary, 15, 30, 18, 0)},
        {4, at(ordinary, 23), between(ordinary, 15, 30, 18, 0)},  // outside: moved into the bounds
        {4, at(ordinary, 3), between(ordinary, 8, 0, 10, 30)},
        {1, at(ordinary, 9), bounds},
        {0.5, std::nullopt, bounds},
        {0, std::nullopt, bounds},
        {1e9, at(ordinary, 12), DateInterval{at(ordinary, 12) - 60, 120}},
        {1e9, at(ordinary, 8), DateInterval{at(ordinary, 8), 120}},
    };
    for (const auto& c : cases) {
        const DayTimeline zoomed = timeline.zoomed(c.scale, c.around);
        EXPECT_EQ(zoomed.window, c.expected) << "scale " << c.scale;
        EXPECT_EQ(zoomed.bounds, bounds);
    }
    // The old window plays no part.
    EXPECT_EQ(timeline.zoomed(4, std::nullopt).zoomed(4, at(ordinary, 9)).window, between(ordinary, 8, 0, 10, 30));

    // Bounds already narrower than the closest span are shown whole.
    const DateInterval narrow{at(ordinary, 9), 60};
    EXPECT_EQ(DayTimeline(narrow, narrow).zoomed(100, at(ordinary, 9)).window, narrow);
}

TEST_F(DayTimelineTest, DeepestScaleAndLatestWindow) {
    const DateInterval bounds = between(ordinary, 8, 0, 18, 0);
    const DayTimeline timeline(bounds, bounds);
    // 300 = 36000 seconds of bounds / the 120-second closestSpan, and zooming by it yields exactly
    // that span. The 0.5 case gives 36000 rather than 72000, and a span longer than the bounds
    // gives 1, so the scale does not fall below 1.
    EXPECT_EQ(timeline.deepestScale(DayTimeline::closestSpan), 300);
    EXPECT_EQ(timeline.zoomed(timeline.deepestScale(DayTimeline::closestSpan), std::nullopt).window.duration,
              DayTimeline::closestSpan);
    EXPECT_EQ(timeline.deepestScale(0.5), 36000);
    EXPECT_EQ(timeline.deepestScale(1e6), 1);

    EXPECT_EQ(timeline.atLatest().window, bounds);
    const DayTimeline zoomed = timeline.zoomed(4, at(ordinary, 9));
    // atLatest keeps the 2.5-hour width and moves the window to end where the bounds end, 18:00.
    EXPECT_EQ(zoomed.atLatest().window, between(ordinary, 15, 30, 18, 0));
    EXPECT_EQ(zoomed.atLatest().bounds, bounds);
}

TEST_F(DayTimelineTest, FractionAndDateAreClampedToTheWindow) {
    const DateInterval window{1000, 100};
    const DayTimeline timeline(window, DateInterval{0, 5000});
    // The window spans 1000–1100: 1025 is 25 of 100 seconds in, 0.25; times before or after clamp
    // to 0 and 1, and date maps back the same way, 0.5 to 1050.
    const std::pair<double, double> fractions[] = {{900, 0}, {1000, 0}, {1025, 0.25}, {1100, 1}, {4000, 1}};
    for (const auto& [time, fraction] : fractions) EXPECT_EQ(timeline.fraction(time), fraction) << time;
    const std::pair<double, double> dates[] = {{-0.5, 1000}, {0, 1000}, {0.5, 1050}, {1, 1100}, {1.5, 1100}};
    for (const auto& [fraction, time] : dates) EXPECT_EQ(timeline.date(fraction), time) << fraction;

    const DayTimeline empty(DateInterval{1000, 0}, DateInterval{1000, 0});
    // A zero-length window gives fraction 0 instead of dividing by zero.
    EXPECT_EQ(empty.fraction(2000), 0);
}

TEST_F(DayTimelineTest, HourTicksThinOutToTheWidth) {
    const auto hoursOf = [&](const std::vector<double>& ticks) {
        std::vector<int> hours;
        for (const double t : ticks) hours.push_back(calendar.wallTime(t).hour);
        return hours;
    };
    struct Case {
        CivilDate date;
        double width;
        std::vector<int> hours;
    };
    // Going by these cases, 56 is the spacing an hour step must reach. At 600 points a 24-hour day
    // gives 25 points an hour, so ticks fall every 3 hours, 75 points apart; at 1300 an hour is
    // 54.2 points, just short, so every second hour. The spring day at 56 × 23 gives each real
    // hour exactly 56, so every hour is ticked and 2 is absent, while the autumn day ticks 2
    // twice.
    const Case cases[] = {
        {ordinary, 600, {0, 3, 6, 9, 12, 15, 18, 21, 0}},
        {springForward, 600, {0, 3, 6, 9, 12, 15, 18, 21, 0}},
        {fallBack, 600, {0, 3, 6, 9, 12, 15, 18, 21, 0}},
        {ordinary, 1300, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 0}},
        {ordinary, 260, {0, 6, 12, 18, 0}},
        {ordinary, 100, {0, 12, 0}},
        {springForward, 56 * 23, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0}},
        {fallBack, 56 * 25,
         {0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0}},
    };
    for (const auto& c : cases) {
        // Built from the day's start with no captures, so the window is the whole calendar day.
        const DayTimeline timeline(calendar.startOf(c.date), {}, calendar, 7200);
        const auto ticks = timeline.hourTicks(c.width, 56, calendar);
        EXPECT_EQ(hoursOf(ticks), c.hours) << c.date.month << "/" << c.date.day << " width " << c.width;
        ASSERT_FALSE(ticks.empty());
        // Ticks begin at the day's midnight and end at the next one, on the 23- and 25-hour days
        // too.
        EXPECT_EQ(ticks.front(), calendar.startOf(c.date));
        EXPECT_EQ(ticks.back(), midnightAfter(c.date));
    }

    const DayTimeline day(calendar.startOf(ordinary), {}, calendar, 7200);
    // A zero or negative width yields no ticks at all.
    EXPECT_TRUE(day.hourTicks(0, 56, calendar).empty());
    EXPECT_TRUE(day.hourTicks(-10, 56, calendar).empty());

    // A window between whole hours starts at the next one and includes one equal to its end.
    const DayTimeline zoomed(between(ordinary, 9, 20, 13, 0), between(ordinary, 0, 0, 18, 0));
    EXPECT_EQ(hoursOf(zoomed.hourTicks(2000, 56, calendar)), (std::vector<int>{10, 11, 12, 13}));
}

// Asia/Kolkata is half an hour off whole UTC hours, so ticks placed on UTC hours would land at
// half past; each tick must read minute 0 on the local clock, every third hour.
TEST_F(DayTimelineTest, HourTicksFollowLocalHoursInAHalfHourZone) {
    ScopedTimeZone india("Asia/Kolkata");
    // Constructed after india takes effect, the same order the fixture keeps between its zone and
    // calendar.
    const Calendar local;
    const DayTimeline timeline(local.startOf(ordinary), {}, local, 7200);
    const auto ticks = timeline.hourTicks(600, 56, local);
    ASSERT_EQ(ticks.size(), 9u);
    for (const double t : ticks) {
        EXPECT_EQ(local.wallTime(t).minute, 0);
        EXPECT_EQ(local.wallTime(t).hour % 3, 0);
    }
}

// Positions come from a division; compare them within rounding.
void expectSlots(const std::vector<DayTimeline::IconSlot>& actual, const std::vector<DayTimeline::IconSlot>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].app, expected[i].app) << i;
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << i;
    }
}

TEST_F(DayTimelineTest, IconSlotsMarkSwitchesAndReturnsWithoutOverlap) {
    const double nine = at(ordinary, 9);
    const DateInterval tenHours{nine, 36000};
    const DayTimeline strip(tenHours, tenHours);
    // Every call passes a strip width, icon size 14, gap 3 and 900 seconds, which the 1200-second
    // break below exceeds; an icon needs 14 + 3 = 17 points clear of the last placed one.
    const DayTimeline wholeDay(calendar.startOf(ordinary), {}, calendar, 7200);
    using Moment = DayTimeline::Moment;

    // One application all day, every 30 seconds: one icon at its first capture.
    std::vector<Moment> steady;
    for (double t = calendar.startOf(ordinary) + 3600; t < midnightAfter(ordinary) - 3600; t += 30) {
        steady.push_back({t, "editor"});
    }
    // 600 / 24 = 25 points is the first capture at 01:00 on a whole-day strip; the later captures,
    // 30 seconds apart, add no icon.
    expectSlots(wholeDay.iconSlots(steady, 600, 14, 3, 900), {{"editor", 600.0 / 24}});

    // A 20-minute pause gives a second icon at the return: 20 points later on a 10-hour
    // strip, but it would overlap the first on a whole-day one (8.3 points).
    const std::vector<Moment> paused = {{nine + 3600, "editor"}, {nine + 3630, "editor"}, {nine + 3630 + 1200, "editor"}};
    // On the ten-hour strip a minute is one point: 60 for 10:00 and 80.5 for the return 4830
    // seconds after nine, which clears 60 + 17 = 77.
    expectSlots(strip.iconSlots(paused, 600, 14, 3, 900), {{"editor", 60}, {"editor", 80.5}});
    // On the whole day 1200 seconds is about 8.3 points, under 17, so the return is dropped.
    EXPECT_EQ(wholeDay.iconSlots(paused, 600, 14, 3, 900).size(), 1u);

    // Two switches ten seconds apart: the earlier one keeps its icon.
    const std::vector<Moment> switches = {{nine + 7200, "editor"}, {nine + 7210, "browser"}, {nine + 7220, "terminal"}};
    // Ten seconds is a sixth of a point here, so browser and terminal both fall inside editor's 17
    // points.
    expectSlots(strip.iconSlots(switches, 600, 14, 3, 900), {{"editor", 120}});

    // Input order does not matter; equal dates keep theirs.
    const std::vector<Moment> shuffled = {{nine + 7200, "mail"}, {nine, "browser"}, {nine, "terminal"}};
    // Sorted by date, browser precedes terminal at x 0; terminal overlaps it and is dropped, and
    // mail two hours on lands at 120.
    expectSlots(strip.iconSlots(shuffled, 600, 14, 3, 900), {{"browser", 0}, {"mail", 120}});

    // A moment at the end of the window, or after it, stands at width minus size; an icon
    // wider than the strip stands at 0.
    const std::vector<Moment> last = {{nine + 36000, "browser"}};
    // x would be 600; it is clamped to 600 − 14 = 586 so the icon stays on the strip.
    expectSlots(strip.iconSlots(last, 600, 14, 3, 900), {{"browser", 586}});
    const std::vector<Moment> later = {{nine + 90000, "browser"}};
    expectSlots(strip.iconSlots(later, 600, 14, 3, 900), {{"browser", 586}});
    // On a 10-point strip 10 − 14 is negative, so the icon stands at 0.
    expectSlots(strip.iconSlots(last, 10, 14, 3, 900), {{"browser", 0}});
    EXPECT_TRUE(strip.iconSlots({}, 600, 14, 3, 900).empty());
}

TEST_F(DayTimelineTest, AnIconExactlyAtThePreviousLimitIsPlaced) {
    const DateInterval window{0, 1024};
    const DayTimeline timeline(window, window);
    using Moment = DayTimeline::Moment;
    using Slot = DayTimeline::IconSlot;
    // One second per point: a reaches its limit at 0 + 17, so b at exactly 17 is placed; c at 33
    // falls short of b's limit 34, and d at 34 is placed.
    const std::vector<Moment> touching = {{0, "a"}, {17, "b"}, {33, "c"}, {34, "d"}};
    EXPECT_EQ(timeline.iconSlots(touching, 1024, 14, 3, 900),
              (std::vector<Slot>{{"a", 0}, {"b", 17}, {"d", 34}}));
}

TEST(PartitioningIndexTest, FindsWhereTheConditionStartsToHold) {
    const std::vector<int> values = {1, 3, 3, 5, 8, 13, 21};
    struct Case {
        int bound;
        std::size_t expected;
    };
    // Bound 4 first holds at value 5, index 3; a bound above every value gives the size, 7.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 3}, Case{21, 6}, Case{22, 7}}) {
        EXPECT_EQ(partitioningIndex(values, [&](int v) { return v >= c.bound; }), c.expected) << c.bound;
    }
    // An empty range gives 0.
    EXPECT_EQ(partitioningIndex(std::vector<int>{}, [](int) { return true; }), 0u);
}

TEST(PartitioningIndexTest, ChecksLogarithmicallyManyElements) {
    std::vector<double> times(1'000'000);
    for (std::size_t i = 0; i < times.size(); ++i) times[i] = double(i);
    int checks = 0;
    const auto index = partitioningIndex(times, [&](double t) {
        ++checks;
        return t >= 654321.5;
    });
    EXPECT_EQ(index, 654322u);
    // A halving search over a million elements needs about 20 checks, log2 of 1,000,000 being just
    // under 20; 654322 is the first value at or above 654321.5.
    EXPECT_LE(checks, 21);
}

TEST(PartitioningIndexTest, PassesOnTheConditionsError) {
    const std::vector<int> values = {1, 2, 3};
    // The condition's exception reaches the caller rather than being swallowed.
    EXPECT_THROW(partitioningIndex(values, [](int v) -> bool { throw std::runtime_error(std::to_string(v)); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace quillory
