// The day strip's geometry as numbers: span texts, mark widths, the badge and the icons it
// hides, the selection line, hour labels, the marks drawn and the memory nearest a time.
#include "app/views/daystrip/day_strip_geometry.h"
#include "core/time/local_calendar.h"

#include <gtest/gtest.h>

#include <QRgb>

#include <optional>
#include <vector>

namespace quillory {
namespace {

namespace G = DayStripGeometry;

// Sets only id and timestamp. An empty id falls back to the timestamp's std::to_string text, so
// memories made without a name still get distinct ids when their times differ.
Memory at(double timestamp, std::string id = {}) {
    Memory memory;
    memory.id = id.empty() ? std::to_string(timestamp) : std::move(id);
    memory.timestamp = timestamp;
    return memory;
}

// The cases pin down the rounding. Durations round to whole minutes with a floor of one: 89 s
// gives 1 min and 90 s gives 2 min. 3570 s is 59.5 min, which rounds to 60 and is written "1 h".
// 5430 s is 90.5 min, written "1 h 31 min". Hours are not wrapped at 24, so 90000 s reads "25 h".
TEST(DayStripGeometry, SpanLabels) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "1 min"},        {29, "1 min"},    {89, "1 min"},       {90, "2 min"},
        {1500, "25 min"},    {3569, "59 min"}, {3570, "1 h"},       {5430, "1 h 31 min"},
        {7200, "2 h"},       {86400, "24 h"},  {90000, "25 h"},     {82800 + 1800, "23 h 30 min"},
    };
    for (const auto& c : cases) EXPECT_EQ(G::spanLabel(c.seconds).toStdString(), c.text) << c.seconds;
}

// Each case fits width × interval / window clamped to [3, 12]. 600 × 30 / 7200 = 2.5 is raised to
// 3, 600 × 30 / 600 = 30 is capped at 12, and 600 × 30 / 3000 = 6 stands. A zero width or a zero
// window yields the floor of 3 instead of a division result.
TEST(DayStripGeometry, MarksCoverOneCaptureIntervalBetweenThreeAndTwelve) {
    const struct {
        double width, interval, window, expected;
    } cases[] = {
        {600, 30, 7200, 3},   // 2.5 raised
        {600, 30, 600, 12},   // 30 capped
        {600, 30, 3000, 6},   // as covered
        {600, 5, 86400, 3},   // a whole day
        {0, 30, 600, 3},      // no width
        {600, 30, 0, 3},      // no window
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(G::markWidth(c.width, c.interval, c.window), c.expected)
            << c.width << " " << c.interval << " " << c.window;
    }
}

TEST(DayStripGeometry, BadgeStaysInsideTheBand) {
    // With no label the half width is the bare 5. The seven characters of "2:07 PM" at 3.2 each
    // add 22.4, giving 27.4, the value reused as `half` in the icon test below.
    EXPECT_DOUBLE_EQ(G::badgeHalfWidth(std::nullopt), 5);
    const double half = G::badgeHalfWidth(QStringLiteral("2:07 PM"));
    EXPECT_DOUBLE_EQ(half, 7 * 3.2 + 5);

    const struct {
        double fraction, centre;
    } cases[] = {{0, half}, {0.5, 301}, {1, 600 - half}, {0.02, half}, {0.99, 600 - half}};
    // The centre is held to [half, 600 − half]. Fraction 0.02 would land at 12, inside the left
    // margin of 27.4, so it is held at half. Fraction 0.99 would land at 594, past 572.6, so it is
    // held at 600 − half.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(G::badgeCentre(600, c.fraction, half), c.centre) << c.fraction;
}

TEST(DayStripGeometry, IconsKeepSevenFromTheEndsAndHideUnderTheBadge) {
    // The cases fit x + markWidth / 2 held to [7, width − 7]. 0 + 1.5 is raised to 7, 100 + 6
    // gives 106, and 593 + 6 = 599 is held at 593.
    EXPECT_DOUBLE_EQ(G::iconCentre(0, 3, 600), 7);
    EXPECT_DOUBLE_EQ(G::iconCentre(100, 12, 600), 106);
    EXPECT_DOUBLE_EQ(G::iconCentre(593, 12, 600), 593);

    const double half = 27.4;
    const struct {
        double icon;
        bool hidden;
    } cases[] = {{300, true}, {300 + half + 8, true}, {300 - half - 8, true}, {300 + half + 8.01, false}, {200, false}};
    for (const auto& c : cases) EXPECT_EQ(G::underBadge(c.icon, 300, half), c.hidden) << c.icon;
}

TEST(DayStripGeometry, SelectionLineAndHourLabelsAreHeldInside) {
    const struct {
        double fraction, line, label;
    } cases[] = {{0, 0, 14}, {0.5, 300, 300}, {1, 598, 586}, {0.999, 598, 586}, {0.01, 6, 14}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(G::selectionLineX(600, c.fraction), c.line) << c.fraction;
        EXPECT_DOUBLE_EQ(G::hourLabelX(600, c.fraction), c.label) << c.fraction;
    }
}

TEST(DayStripGeometry, MarksOfOneColourCloserThanHalfAPointAreSkipped) {
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb pink = qRgb(255, 0, 255);
    // 1000 seconds over 1000 points: a second is a point.
    const DayTimeline timeline(DateInterval{0, 1000}, DateInterval{0, 1000});
    const struct {
        const char* name;
        std::vector<G::MarkSource> sources;
        std::vector<G::Mark> drawn;
    } cases[] = {
        {"same colour 0.3 apart", {{100, blue}, {100.3, blue}}, {{100, blue}}},
        {"different colours at one place, the later on top", {{100, blue}, {100, pink}}, {{100, blue}, {100, pink}}},
        {"same colour half a point apart", {{100, blue}, {100.5, blue}}, {{100, blue}, {100.5, blue}}},
        // The skipped one does not move the reference: the third is 0.6 after the first.
        {"a run counts from the last drawn", {{100, blue}, {100.3, blue}, {100.6, blue}}, {{100, blue}, {100.6, blue}}},
        {"a colour coming back", {{100, blue}, {100.1, pink}, {100.2, blue}}, {{100, blue}, {100.1, pink}, {100.2, blue}}},
        {"held inside the width", {{1000, blue}, {-50, pink}}, {{994, blue}, {0, pink}}},
    };
    // The arguments are the sources in drawing order, the timeline mapping, the band width of
    // 1000, and the mark width of 6.
    for (const auto& c : cases) EXPECT_EQ(G::marks(c.sources, timeline, 1000, 6), c.drawn) << c.name;
}

TEST(DayStripGeometry, NearestMemoryPrefersTheEarliestOfEquallyClose) {
    // "b" and "c" share 200, so index 1 is the only one of them that can be returned.
    const std::vector<Memory> memories = {at(100, "a"), at(200, "b"), at(200, "c"), at(300, "d"), at(400, "e")};
    const struct {
        double target;
        std::optional<std::size_t> index;
    } cases[] = {
        {0, 0}, {100, 0}, {149, 0}, {150, 0}, {151, 1}, {200, 1}, {249, 1}, {250, 1}, {251, 3}, {350, 3}, {999, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(G::nearest(memories, c.target), c.index) << c.target;
    EXPECT_EQ(G::nearest({}, 100), std::nullopt);
}

TEST(DayStripGeometry, RangesOfAnOldestFirstList) {
    const std::vector<Memory> memories = {at(100), at(200), at(300), at(400)};
    // halfOpen(list, from, to) runs from the first timestamp ≥ from to the first timestamp ≥ to.
    // So 200..400 covers indices 1 and 2 but not the memory at 400, and ranges with nothing inside
    // come back empty at the position they would start, 4 or 0.
    EXPECT_EQ(G::halfOpen(memories, 200, 400), (G::Range{1, 3}));
    EXPECT_EQ(G::halfOpen(memories, 401, 500), (G::Range{4, 4}));
    EXPECT_EQ(G::halfOpen(memories, 0, 100), (G::Range{0, 0}));
    // A window includes both of its ends.
    EXPECT_EQ(G::closed(memories, DateInterval{200, 200}), (G::Range{1, 4}));
    EXPECT_EQ(G::closed(memories, DateInterval{210, 50}), (G::Range{2, 2}));
}

TEST(DayStripGeometry, HourLabels) {
    const Calendar calendar;
    const double day = calendar.startOf(CivilDate{2026, 3, 5});
    const double nine = calendar.instant(CivilDate{2026, 3, 5}, 9, 0, 0);
    const double three = calendar.instant(CivilDate{2026, 3, 5}, 15, 0, 0);
    const double midnight = calendar.startOf(CivilDate{2026, 3, 6});
    // The 24-hour form is HH:mm counted from `day`, which is why the next day's start prints
    // "24:00" rather than "00:00".
    EXPECT_EQ(G::hourLabel(nine, day, calendar, true), QStringLiteral("09:00"));
    EXPECT_EQ(G::hourLabel(three, day, calendar, true), QStringLiteral("15:00"));
    EXPECT_EQ(G::hourLabel(day, day, calendar, true), QStringLiteral("00:00"));
    EXPECT_EQ(G::hourLabel(midnight, day, calendar, true), QStringLiteral("24:00"));
    // English writes a narrow space before the marker.
    EXPECT_EQ(G::hourLabel(three, day, calendar, false).replace(QChar(0x202F), QLatin1Char(' ')), QStringLiteral("3 PM"));
    EXPECT_EQ(G::hourLabel(nine, day, calendar, false).replace(QChar(0x202F), QLatin1Char(' ')), QStringLiteral("9 AM"));
}

}  // namespace
}  // namespace quillory
