// The strip's state over hand-made lists: which day it shows, the zoom rules and when the
// buttons allow them, the newest-in-view rule, the jump, the pin following the selection,
// and the scrub, pan and pinch.
#include "app/views/daystrip/day_strip_geometry.h"
#include "app/views/daystrip/day_strip_state.h"
#include "core/time/local_calendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

// stripCalendar must come first: `day` and every clock() value are computed from it during static
// initialisation, which runs in definition order within this file.
const Calendar stripCalendar;
// Thursday 2026-03-05 in Berlin (the test area's zone).
const double day = stripCalendar.startOf(CivilDate{2026, 3, 5});
// Gives an instant on the test day at the given wall-clock time in the calendar's zone.
double clock(int hour, int minute = 0, int second = 0) {
    return stripCalendar.instant(CivilDate{2026, 3, 5}, hour, minute, second);
}

// bundleID is derived from app as "org." + app, so memories of one app share a bundle even after
// appName is changed by hand.
Memory memory(const std::string& id, double timestamp, const std::string& app = "Notes") {
    Memory m;
    m.id = id;
    m.timestamp = timestamp;
    m.appName = app;
    m.bundleID = "org." + app;
    return m;
}

// A list with a memory the evening before, the day's memories and one the morning after.
std::vector<Memory> around(std::vector<Memory> ofTheDay) {
    // "before" falls ten minutes before the day starts and "after" ten minutes after it ends, so
    // both sit on neighbouring days and test that only the shown day's memories reach the frame.
    std::vector<Memory> list = {memory("before", day - 600)};
    list.insert(list.end(), ofTheDay.begin(), ofTheDay.end());
    list.push_back(memory("after", day + 86400 + 600));
    return list;
}

// Renders the zoomed window's duration with the same spanLabel the toolbar text uses.
std::string spanOf(const DayStripFrame& frame) { return DayStripGeometry::spanLabel(frame.zoomed.window.duration).toStdString(); }

// Holds the inputs DayStripState reads. By default the day filter is the test day, nothing is
// selected, and now is 18:00 of that day.
struct Strip {
    std::vector<Memory> list;
    DayStripState state;
    std::optional<std::string> selectedID;
    std::optional<double> dayFilter = day;
    double now = clock(18);

    // Rebuilt on every call, so edits to list, selectedID, dayFilter or now take effect in the
    // next frame without any notification.
    DayStripInput input() const {
        std::optional<Memory> selected;
        for (const Memory& m : list) {
            // An id absent from the list leaves `selected` empty while selectedID is still passed
            // on, the "gone" case below.
            if (selectedID && m.id == *selectedID) selected = m;
        }
        return {list, selected, selectedID, dayFilter, now};
    }
    DayStripFrame frame() const { return state.frame(input(), stripCalendar); }
    // Unlike assigning selectedID directly, this also runs selectionChanged, which is where the
    // pin is kept or dropped.
    void select(const std::string& id) {
        selectedID = id;
        state.selectionChanged(input(), stripCalendar);
    }
};

// Six memories of the day, 10:00 to 10:50; the day shows 10:00 to 12:00, deepest zoom 60.
Strip oneHour() {
    Strip strip;
    std::vector<Memory> ofTheDay;
    // Ids run m0 to m5 at 10:00, 10:10 … 10:50, alternating Notes and Mail, so two bundles appear.
    for (int i = 0; i < 6; ++i) ofTheDay.push_back(memory("m" + std::to_string(i), clock(10, i * 10), i % 2 ? "Mail" : "Notes"));
    strip.list = around(ofTheDay);
    return strip;
}

TEST(DayStripState, ShowsTheSelectedDayElseTheFilterElseToday) {
    Strip strip = oneHour();
    // With no filter and no selection the day comes from `now`, which lies on a later day holding
    // none of the list.
    strip.dayFilter.reset();
    strip.now = stripCalendar.startOf(CivilDate{2026, 3, 9}) + 3600;
    EXPECT_EQ(strip.frame().day, stripCalendar.startOf(CivilDate{2026, 3, 9}));
    EXPECT_TRUE(strip.frame().moments.empty());

    strip.dayFilter = day;
    EXPECT_EQ(strip.frame().day, day);
    ASSERT_EQ(strip.frame().moments.size(), 6u);
    EXPECT_EQ(strip.frame().moments.front().id, "m0");

    // A selection outranks the filter: "after" moves the strip to the next day even though the
    // filter still names the test day, and only that day's one memory is in the frame.
    strip.selectedID = "after";
    EXPECT_EQ(strip.frame().day, day + 86400);
    ASSERT_EQ(strip.frame().moments.size(), 1u);
    EXPECT_EQ(strip.frame().moments.front().id, "after");
}

TEST(DayStripState, NamesKeepTheFirstNameOfABundle) {
    Strip strip;
    Memory renamed = memory("b", clock(11), "Mail");
    renamed.appName = "Mail (renamed)";
    // Both memories share org.Mail. names maps each bundle to the first appName met in list order,
    // so the renamed one adds no entry.
    strip.list = around({memory("a", clock(10), "Mail"), renamed});
    const DayStripFrame frame = strip.frame();
    ASSERT_EQ(frame.names.size(), 1u);
    EXPECT_EQ(frame.names.at("org.Mail"), "Mail");
}

TEST(DayStripState, ADayWithoutScreenshotsShowsTheWholeDay) {
    Strip strip;
    strip.list = around({});
    DayStripFrame frame = strip.frame();
    // With no memories the extent falls back to a whole day of 86400 s, and at scale 1 zooming out
    // is not offered.
    EXPECT_EQ(frame.zoomed.window.duration, 86400);
    EXPECT_EQ(spanOf(frame), "24 h");
    EXPECT_FALSE(strip.state.canZoomOut());
    EXPECT_TRUE(frame.atNewest);  // the jump is disabled

    // A selection elsewhere enables the jump, which then does nothing.
    strip.selectedID = "gone";
    frame = strip.frame();
    EXPECT_FALSE(frame.atNewest);
    EXPECT_EQ(strip.state.jump(frame), std::nullopt);
    EXPECT_EQ(strip.state.pinned, std::nullopt);
}

TEST(DayStripState, AnHourOfScreenshotsShowsTwoHoursAndZoomsToTwoMinutes) {
    Strip strip = oneHour();
    const DayStripFrame frame = strip.frame();
    // Six memories from 10:00 to 10:50 yield an extent of 10:00 to 12:00. The deepest scale makes
    // the narrowest window 120 s: 7200 / 60 = 120.
    EXPECT_EQ(frame.whole.bounds, DateInterval::between(clock(10), clock(12)));
    EXPECT_EQ(spanOf(frame), "2 h");
    EXPECT_DOUBLE_EQ(frame.deepestScale, 60);
}

TEST(DayStripState, ZoomSteps) {
    const struct {
        const char* name;
        double from;
        bool in;
        double to;
        bool keepsPin;
    } cases[] = {
        {"out from 1.5 reaches 1 and drops the pin", 1.5, false, 1, false},
        {"out from 3 halves and keeps the pin", 3, false, 1.5, true},
        {"out at 1 stays", 1, false, 1, false},
        {"out from below 1 rises to 1", 0.5, false, 1, false},
        {"in from 48 stops at the deepest", 48, true, 60, true},
        {"in from 1 doubles", 1, true, 2, true},
    };
    // A fresh strip per case starts from the same pin at 10:30. Zooming out halves the scale but
    // never below 1, and landing on 1 drops the pin, so 1.5 → 0.75 → 1 loses it. Zooming in
    // doubles up to the deepest, so 48 → 96 is capped at 60 and the pin is kept.
    for (const auto& c : cases) {
        Strip strip = oneHour();
        strip.state.scale = c.from;
        strip.state.pinned = clock(10, 30);
        if (c.in) strip.state.zoomIn(strip.frame());
        else strip.state.zoomOut();
        EXPECT_DOUBLE_EQ(strip.state.scale, c.to) << c.name;
        EXPECT_EQ(strip.state.pinned.has_value(), c.keepsPin) << c.name;
    }
}

TEST(DayStripState, ZoomButtonsFollowTheScale) {
    const struct {
        double scale;
        bool out, in;
        const char* span;
    } cases[] = {
        {0.5, false, true, "2 h"},  // a snapshot zoom below 1 shows the whole extent
        {1, false, true, "2 h"},
        {2, true, true, "1 h"},
        {59.95, true, true, "2 min"},
        {59.9995, true, false, "2 min"},
        {60, true, false, "2 min"},
        {100, true, false, "2 min"},  // a snapshot zoom past the deepest
    };
    // The span is 7200 / scale, with the scale held to [1, deepest] for the window. So 0.5 still
    // shows 2 h, 2 shows 1 h, and 100 shows 120 s. Zoom-in goes off slightly before 60 exactly:
    // 59.95 still allows it, 59.9995 does not. Zoom-out is off at or below 1.
    for (const auto& c : cases) {
        Strip strip = oneHour();
        strip.state = DayStripState(c.scale);
        const DayStripFrame frame = strip.frame();
        EXPECT_EQ(strip.state.canZoomOut(), c.out) << c.scale;
        EXPECT_EQ(strip.state.canZoomIn(frame), c.in) << c.scale;
        EXPECT_EQ(spanOf(frame), c.span) << c.scale;
    }
}

TEST(DayStripState, NewestInViewDisablesTheJump) {
    // m5 at 10:50 is the newest; at scale 4 the window is 30 minutes.
    const struct {
        const char* name;
        std::optional<std::string> selected;
        double scale;
        std::optional<double> pin;
        bool atNewest;
    } cases[] = {
        {"nothing selected", std::nullopt, 4, std::nullopt, false},
        {"an older one selected", "m2", 4, std::nullopt, false},
        {"newest selected, whole extent visible", "m5", 1, std::nullopt, true},
        {"newest selected and centred", "m5", 4, std::nullopt, false},
        // Window 10:26:30-10:56:30: 6.5 of 30 minutes after it, more than a tenth.
        {"newest in the last quarter", "m5", 4, clock(10, 41, 30), false},
        // Window 10:33-11:03: 13 minutes after it.
        {"newest in the middle", "m5", 4, clock(10, 48), false},
        // Window 10:21-10:51: 1 minute after it.
        {"newest in the last tenth", "m5", 4, clock(10, 36), true},
        // Window 10:23-10:53: 3 of 30 minutes after it, exactly a tenth.
        {"newest a tenth before the end", "m5", 4, clock(10, 38), true},
        {"newest just over a tenth before the end", "m5", 4, clock(10, 38) + 1, false},
        {"newest out of the window", "m5", 4, clock(10, 15), false},
    };
    // A fresh strip per case sets selection, scale and pin before the frame is built. atNewest
    // needs the newest selected and no more than a tenth of the window after it: 3 of 30 min
    // counts, one second more does not. At scale 1 the whole extent counts as in view.
    for (const auto& c : cases) {
        Strip strip = oneHour();
        strip.selectedID = c.selected;
        strip.state = DayStripState(c.scale);
        strip.state.pinned = c.pin;
        EXPECT_EQ(strip.frame().atNewest, c.atNewest) << c.name;
    }
}

TEST(DayStripState, JumpPutsTheNewestAtNinetyFivePercent) {
    Strip strip = oneHour();
    strip.state = DayStripState(4);
    strip.selectedID = "m1";
    // Jump returns m5, the newest, as the id to select. It pins the centre 0.45 windows before it:
    // 10:50 − 810 s = 10:36:30. The window 10:21:30–10:51:30 then puts m5 at 28.5 / 30 = 0.95, and
    // the scale is left unchanged.
    const auto chosen = strip.state.jump(strip.frame());
    EXPECT_EQ(chosen, "m5");
    EXPECT_DOUBLE_EQ(*strip.state.pinned, clock(10, 50) - 0.45 * 1800);
    strip.selectedID = chosen;
    const DayStripFrame frame = strip.frame();
    EXPECT_NEAR(frame.zoomed.fraction(clock(10, 50)), 0.95, 1e-9);
    EXPECT_TRUE(frame.atNewest);
    EXPECT_DOUBLE_EQ(strip.state.scale, 4);
}

TEST(DayStripState, PinStaysWhileTheSelectionIsInThePinnedSpan) {
    Strip strip = oneHour();
    strip.state = DayStripState(4);  // 30-minute windows
    strip.selectedID = "m0";
    strip.state.pinned = clock(10, 20);  // 10:05 to 10:35

    // m3 lies inside the pinned window, so selectionChanged keeps the pin.
    strip.select("m3");  // 10:30, inside
    EXPECT_EQ(strip.state.pinned, clock(10, 20));
    EXPECT_EQ(strip.frame().zoomed.window.start, clock(10, 5));

    strip.select("m5");  // 10:50, outside: the span follows the selection again
    EXPECT_EQ(strip.state.pinned, std::nullopt);
    // With the pin gone the window centres on m5: 10:50 + 15 min = 11:05.
    EXPECT_DOUBLE_EQ(strip.frame().zoomed.window.end(), clock(11, 5));
}

TEST(DayStripState, ScrubSelectsTheNearestVisibleMemoryAndPins) {
    Strip strip = oneHour();  // 10:00 to 12:00 over 1200 points: 6 seconds a point
    strip.selectedID = "m0";
    const struct {
        double x;
        const char* selected;
        double pinned;
    } cases[] = {
        {0, "m0", clock(10)},
        {140, "m1", clock(10, 14)},
        {150, "m1", clock(10, 15)},  // halfway between 10:10 and 10:20: the earlier wins
        {160, "m2", clock(10, 16)},
        {1200, "m5", clock(12)},
        {5000, "m5", clock(12)},  // beyond the band
        {-20, "m0", clock(10)},
    };
    // A fresh state per case keeps pins from carrying over. x is held to [0, 1200] and mapped at 6
    // s a point, so 140 → 10:14 → m1 and 160 → 10:16 → m2. The pin is set to the scrubbed time
    // itself, not to the chosen memory's time.
    for (const auto& c : cases) {
        DayStripState state;
        const auto chosen = state.scrub(strip.frame(), c.x, 1200);
        EXPECT_EQ(chosen, c.selected) << c.x;
        EXPECT_DOUBLE_EQ(*state.pinned, c.pinned) << c.x;
    }
}

TEST(DayStripState, ScrubWhereNothingIsVisibleKeepsTheSelectionAndMovesThePin) {
    Strip strip = oneHour();
    strip.selectedID = "m5";
    strip.state = DayStripState(10);      // 12-minute windows
    strip.state.pinned = clock(11, 30);  // 11:24 to 11:36: no memory
    ASSERT_TRUE(strip.frame().visible.empty());
    // x = 600 is the middle of a window centred on 11:30. With nothing visible, scrub returns no
    // id and the pin stays at the pointed time.
    const auto chosen = strip.state.scrub(strip.frame(), 600, 1200);
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_EQ(strip.state.pinned, clock(11, 30));
    // The strip stays on the selected memory's day.
    EXPECT_EQ(strip.frame().day, day);
}

TEST(DayStripState, GesturesOnABandWithoutWidthDoNothing) {
    Strip strip = oneHour();
    strip.state = DayStripState(4);
    // A zero width is checked before any division, so scrub returns no id and pan leaves both the
    // pin and the anchor empty.
    EXPECT_EQ(strip.state.scrub(strip.frame(), 0, 0), std::nullopt);
    strip.state.pan(strip.frame(), 40, 0);
    EXPECT_EQ(strip.state.pinned, std::nullopt);
    EXPECT_EQ(strip.state.panFrom, std::nullopt);
}

TEST(DayStripState, PanMovesTheSpanWithThePointer) {
    Strip strip = oneHour();
    strip.state = DayStripState(4);  // 30 minutes, centred on the day's middle (11:00) with nothing selected
    const DayStripFrame frame = strip.frame();
    ASSERT_EQ(frame.zoomed.window.start, clock(10, 45));

    // Right by the band's width: one window earlier.
    strip.state.pan(frame, 600, 600);
    EXPECT_EQ(strip.state.panFrom, clock(11));
    EXPECT_EQ(strip.state.pinned, clock(10, 30));
    // Later changes measure from the same anchor, whatever the window did meanwhile.
    strip.state.pan(strip.frame(), -300, 600);
    EXPECT_EQ(strip.state.pinned, clock(11, 15));
    strip.state.panEnded();
    EXPECT_EQ(strip.state.panFrom, std::nullopt);

    // The next pan starts from the pin.
    strip.state.pan(strip.frame(), 60, 600);
    EXPECT_EQ(strip.state.panFrom, clock(11, 15));
    // A new anchor is taken from the pin, and 60/600 × 1800 = 180 s earlier gives 11:12.
    EXPECT_EQ(strip.state.pinned, clock(11, 12));
}

TEST(DayStripState, PinchIsHeldBetweenOneAndTheDeepest) {
    const struct {
        double start;
        std::vector<double> magnifications;
        double scale;
    } cases[] = {
        {2, {1.5}, 3},
        {2, {1.5, 3}, 6},  // each change from the scale at the start
        {2, {100}, 60},
        {2, {0.1}, 1},
        {4, {0.5, 0.25}, 1},
    };
    // Each case begins at start with a pin at 10:30. Each pinch sets scale = scaleAtPinch ×
    // magnification held to [1, 60], so {1.5, 3} from 2 gives 6, not 2 × 1.5 × 3. scaleAtPinch is
    // set on the first call and cleared by pinchEnded. Pinching never touches the pin.
    for (const auto& c : cases) {
        Strip strip = oneHour();
        strip.state = DayStripState(c.start);
        strip.state.pinned = clock(10, 30);
        for (const double m : c.magnifications) strip.state.pinch(strip.frame(), m);
        EXPECT_DOUBLE_EQ(strip.state.scale, c.scale) << c.start;
        EXPECT_EQ(strip.state.scaleAtPinch, c.start);
        EXPECT_EQ(strip.state.pinned, clock(10, 30));
        strip.state.pinchEnded();
        EXPECT_EQ(strip.state.scaleAtPinch, std::nullopt);
    }
}

}  // namespace
}  // namespace quillory
