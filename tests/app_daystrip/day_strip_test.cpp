// The day strip over the sample history: its toolbar as the owner uses it, the band's
// gestures sent as the window system sends them, its accessibility element, and pictures.
//
// The sample day (Thursday 2026-03-05, Berlin) holds nine screenshots from 09:00 to 14:01:20,
// 37 min 40 s apart, so the strip shows 09:00 to 15:00 and zooms to 21600 / 120 = 180.
#include "app/look/formats.h"
#include "app/look/toolbar_icon_button.h"
#include "app/model/app_model.h"
#include "app/views/daystrip/day_strip.h"
#include "app/views/daystrip/day_strip_band.h"
#include "app/views/daystrip/day_strip_geometry.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

// The pane under the viewer in the smallest window (1000 wide, less the sidebar and padding),
// and with the results column of a search beside it as well.
constexpr int narrowest = 724;
// The narrow width used for the second picture of the two-hour view.
constexpr int besideResults = 482;
// The vertical middle of the track. Events are aimed there because a press outside the track, as
// at y = 5 below, does not scrub.
const double trackMiddle = DayStripGeometry::trackTop + DayStripGeometry::trackHeight / 2;

class DayStripTest : public testing::ViewTest {};

// A strip laid out at a width.
struct Shown {
    // The strip is sized to its hint's height, shown, and its layout activated so the band has its
    // final width before any event arrives. The drag test asserts that width.
    explicit Shown(AppModel& model, int width = narrowest) : strip(model, QStringLiteral("Today")) {
        strip.resize(width, strip.sizeHint().height());
        strip.show();
        strip.layout()->activate();
    }
    DayStripBand* band() { return strip.band(); }
    TimelineView strip;
};

// Returns the memory at the given index of the chronological list, oldest first; index 8 is the
// newest of the sample day's nine.
const Memory& sample(AppModel& model, std::size_t index) { return model.chronological().at(index); }

void mouse(QWidget* widget, QEvent::Type type, double x, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(x, trackMiddle);
    // The left button counts as held for presses and moves, and none is held on release, as a drag
    // reports them. sendEvent delivers synchronously, so each check after a call sees its effect.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

void gesture(QWidget* widget, Qt::NativeGestureType type, double value = 0) {
    const QPointF at(100, trackMiddle);
    // Sends a two-point native gesture at x = 100 on the track. For a zoom gesture, value is the
    // change the window system reports.
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, widget->mapToGlobal(at), value,
                              QPointF());
    QApplication::sendEvent(widget, &event);
}

void wheel(QWidget* widget, int angle, Qt::KeyboardModifiers modifiers) {
    const QPointF at(100, trackMiddle);
    // Only the vertical angle delta is set, with no pixel delta. Qt counts 120 per notch.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

TEST_F(DayStripTest, ButtonsFollowTheZoomStepByStep) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    ASSERT_EQ(model.chronological().size(), 9u);
    ASSERT_EQ(model.selectedID(), sample(model, 8).id);
    Shown shown(model);
    TimelineView& strip = shown.strip;

    struct Step {
        const char* action;
        const char* span;
        bool out, in, jump;
    };
    // The scale doubles per "in" from 1 up to the deepest, 180. 6 h / 16 = 22.5 min and 6 h / 64 =
    // 5.6 min show as "23 min" and "6 min". 6 h / 128 = 168.75 s shows as "3 min". The ninth "in"
    // would give 256 and is capped at 180. Each "out" halves from 180, reaching 1.40625 and then
    // 1.
    const Step steps[] = {
        {"start", "6 h", false, true, false},  // the newest is selected and all is in view
        {"in", "3 h", true, true, true},       // 12:00-15:00 ends an hour after the newest
        {"jump", "3 h", true, true, false},    // pinned so that the newest stands at 95 %
        {"in", "1 h 30 min", true, true, true},  // around the pin: the newest is out of view
        {"in", "45 min", true, true, true},
        {"in", "23 min", true, true, true},
        {"in", "11 min", true, true, true},
        {"in", "6 min", true, true, true},
        {"in", "3 min", true, true, true},
        {"in", "2 min", true, false, true},  // 180, the deepest
        {"in", "2 min", true, false, true},  // disabled: no change
        {"out", "4 min", true, true, true},
        {"out", "8 min", true, true, true},
        {"out", "16 min", true, true, true},
        {"out", "32 min", true, true, true},
        {"out", "1 h 4 min", true, true, true},
        {"out", "2 h 8 min", true, true, true},
        {"out", "4 h 16 min", true, true, true},  // 1.40625
        {"out", "6 h", false, true, false},       // 1: the pin is gone, all in view
        {"out", "6 h", false, true, false},       // disabled: no change
    };
    // "start" clicks nothing and only checks the initial toolbar.
    for (const Step& step : steps) {
        const std::string action = step.action;
        if (action == "in") strip.zoomInButton()->click();
        if (action == "out") strip.zoomOutButton()->click();
        if (action == "jump") strip.jumpButton()->click();
        EXPECT_EQ(strip.spanText().toStdString(), step.span) << action << " at " << strip.state().scale;
        EXPECT_EQ(strip.zoomOutButton()->isEnabled(), step.out) << action << " at " << strip.state().scale;
        EXPECT_EQ(strip.zoomInButton()->isEnabled(), step.in) << action << " at " << strip.state().scale;
        EXPECT_EQ(strip.jumpButton()->isEnabled(), step.jump) << action << " at " << strip.state().scale;
    }
    // Zooming never changes the selection, and the final step to scale 1 has dropped the pin.
    EXPECT_EQ(strip.state().pinned, std::nullopt);
    EXPECT_EQ(model.selectedID(), sample(model, 8).id);
}

TEST_F(DayStripTest, JumpSelectsTheNewestAndNamesTheDay) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    Shown shown(model);
    TimelineView& strip = shown.strip;
    // Today's help text names "now".
    EXPECT_EQ(strip.jumpButton()->help(), QStringLiteral("Jump to now"));
    EXPECT_EQ(strip.jumpButton()->accessibleName(), QStringLiteral("Jump to the newest screenshot"));

    model.setSelectedID(sample(model, 2).id);
    ASSERT_TRUE(strip.jumpButton()->isEnabled());
    strip.jumpButton()->click();
    EXPECT_EQ(model.selectedID(), sample(model, 8).id);
    // At scale 1 the whole day stays in view.
    EXPECT_EQ(strip.frame().zoomed.window, strip.frame().whole.bounds);

    Calendar calendar;
    // Switching the day to yesterday changes the jump help. After demo.advance, the model holds
    // yesterday's four screenshots.
    model.setDay(calendar.startOfDay(calendar.addingDays(model.services().clock->now(), -1)));
    demo.advance(0.18);
    ASSERT_EQ(model.chronological().size(), 4u);
    EXPECT_EQ(strip.jumpButton()->help(), QStringLiteral("Jump to the end of the day"));
}

TEST_F(DayStripTest, PinFollowsTheSelectionAndANewDayDropsIt) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    // With no day filter the list spans days: 16 memories, with today's nine starting at index 7.
    model.setDay(std::nullopt);
    demo.advance(0.18);
    ASSERT_EQ(model.chronological().size(), 16u);
    const std::size_t today = 7;  // the first of today's nine
    Shown shown(model);
    TimelineView& strip = shown.strip;

    strip.zoomInButton()->click();
    // Zooming in gives scale 2 and 3 h windows. Jump pins the centre 0.45 × 10800 = 4860 s before
    // 14:01:20, that is 12:40:20.
    strip.jumpButton()->click();  // 11:10:20 to 14:10:20
    ASSERT_TRUE(strip.state().pinned);
    const double pinned = *strip.state().pinned;

    model.setSelectedID(sample(model, today + 5).id);  // 12:08:20
    // 12:08:20 is inside 11:10:20–14:10:20, so the pin stays.
    EXPECT_EQ(strip.state().pinned, pinned);
    model.setSelectedID(sample(model, today).id);  // 09:00
    EXPECT_EQ(strip.state().pinned, std::nullopt);

    strip.jumpButton()->click();
    ASSERT_TRUE(strip.state().pinned);
    model.setSelectedID(sample(model, today - 1).id);  // yesterday's newest
    EXPECT_EQ(strip.state().pinned, std::nullopt);
    // Selecting another day's memory drops the pin and moves the strip to that day but keeps scale
    // 2.
    EXPECT_EQ(strip.frame().day, Calendar().startOfDay(sample(model, today - 1).timestamp));
    EXPECT_EQ(strip.state().scale, 2);
    EXPECT_EQ(strip.spanText(), QStringLiteral("1 h"));  // half of yesterday's 09:00 to 11:00
}

TEST_F(DayStripTest, DraggingOnTheTrackScrubsThroughTheDay) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    Shown shown(model);
    DayStripBand* band = shown.band();
    const double w = band->width();
    ASSERT_EQ(w, narrowest);

    mouse(band, QEvent::MouseButtonPress, 0);
    EXPECT_EQ(model.selectedID(), sample(model, 0).id);
    // 10:53 lies at 1:53 of 6 hours.
    mouse(band, QEvent::MouseMove, w * (113.0 / 360));
    EXPECT_EQ(model.selectedID(), sample(model, 3).id);
    // Past the band's right edge the time is held at 15:00, whose nearest memory is the newest.
    mouse(band, QEvent::MouseMove, w + 50);
    EXPECT_EQ(model.selectedID(), sample(model, 8).id);
    mouse(band, QEvent::MouseButtonRelease, w + 50);
    // At scale 1 the pin moves nothing.
    EXPECT_EQ(shown.strip.frame().zoomed.window.duration, 6 * 3600);

    // A press outside the track is no scrub.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 5), band->mapToGlobal(QPointF(10, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Same band, but at y = 5, above the track.
    QApplication::sendEvent(band, &press);
    EXPECT_EQ(model.selectedID(), sample(model, 8).id);
}

TEST_F(DayStripTest, ShiftDragPansAndLeavesTheSelection) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    Shown shown(model);
    TimelineView& strip = shown.strip;
    DayStripBand* band = shown.band();
    strip.zoomInButton()->click();  // 12:00 to 15:00
    // 12:00 plus half of the three-hour window.
    const double middle = strip.frame().zoomed.window.start + 5400;

    mouse(band, QEvent::MouseButtonPress, 300, Qt::ShiftModifier);
    mouse(band, QEvent::MouseMove, 301.5, Qt::ShiftModifier);
    // A 1.5-point shift-move stays under the band's threshold and changes nothing.
    EXPECT_EQ(strip.state().pinned, std::nullopt);  // under 2 points
    mouse(band, QEvent::MouseMove, 400, Qt::ShiftModifier);
    ASSERT_TRUE(strip.state().pinned);
    // A 100-point move of the whole 724-point band is 10800 × 100 / 724 s earlier than the centre
    // at the press, and that centre stays in panFrom. Jump is enabled because the newest is no
    // longer near the window's end.
    EXPECT_DOUBLE_EQ(*strip.state().pinned, middle - 10800 * 100.0 / narrowest);
    EXPECT_EQ(strip.state().panFrom, middle);
    EXPECT_TRUE(strip.jumpButton()->isEnabled());
    mouse(band, QEvent::MouseButtonRelease, 400, Qt::ShiftModifier);
    EXPECT_EQ(strip.state().panFrom, std::nullopt);
    EXPECT_EQ(model.selectedID(), sample(model, 8).id);
}

TEST_F(DayStripTest, ScrubWhereNoScreenshotIsVisibleKeepsTheSelection) {
    testing::DemoModel demo({"--snapshot-zoom", "36"});
    AppModel& model = demo.model();
    Shown shown(model);
    TimelineView& strip = shown.strip;
    DayStripBand* band = shown.band();
    const double newest = sample(model, 8).timestamp;
    // Snapshot zoom 36 gives 21600 / 36 = 600 s windows.
    ASSERT_EQ(strip.spanText(), QStringLiteral("10 min"));

    // Two widths to the right: twenty minutes earlier, between two screenshots.
    mouse(band, QEvent::MouseButtonPress, 100, Qt::ShiftModifier);
    mouse(band, QEvent::MouseMove, 100 + 2 * narrowest, Qt::ShiftModifier);
    mouse(band, QEvent::MouseButtonRelease, 100 + 2 * narrowest, Qt::ShiftModifier);
    // The pan moves two windows, 1200 s. The window 1500 to 900 s before the newest then holds
    // nothing, since the screenshot before it lies 2260 s earlier.
    ASSERT_EQ(strip.state().pinned, newest - 1200);
    ASSERT_TRUE(strip.frame().visible.empty());

    mouse(band, QEvent::MouseButtonPress, narrowest / 4.0);
    mouse(band, QEvent::MouseButtonRelease, narrowest / 4.0);
    EXPECT_EQ(model.selectedID(), sample(model, 8).id);
    // A plain press a quarter across is 0.25 − 0.5 = −0.25 windows from the centre, that is 150 s
    // earlier. The pin follows, and the selection stays because nothing is visible.
    EXPECT_DOUBLE_EQ(*strip.state().pinned, newest - 1200 - 150);
    EXPECT_EQ(strip.frame().day, Calendar().startOfDay(newest));
}

TEST_F(DayStripTest, BandWithoutWidthIgnoresScrubsAndPans) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    DayStripState state(4);
    // A bare band is built over its own state at scale 4, outside any strip, and given zero width.
    DayStripBand band(model, state);
    band.resize(0, band.height());
    const auto selected = model.selectedID();
    // Both plain drags (scrubs) and shift-drags (pans) are tried, and none may select, pin or
    // anchor.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        mouse(&band, QEvent::MouseButtonPress, 0, modifiers);
        mouse(&band, QEvent::MouseMove, 40, modifiers);
        mouse(&band, QEvent::MouseButtonRelease, 40, modifiers);
    }
    EXPECT_EQ(model.selectedID(), selected);
    EXPECT_EQ(state.pinned, std::nullopt);
    EXPECT_EQ(state.panFrom, std::nullopt);
}

TEST_F(DayStripTest, PinchZoomsWithinTheDayAndTheButtonsFollow) {
    testing::DemoModel demo;
    Shown shown(demo.model());
    TimelineView& strip = shown.strip;
    DayStripBand* band = shown.band();

    gesture(band, Qt::BeginNativeGesture);
    // The band holds back a change this small: the scale stays 1 and no pinch has begun.
    gesture(band, Qt::ZoomNativeGesture, 0.005);  // too small to count yet
    EXPECT_EQ(strip.state().scale, 1);
    EXPECT_EQ(strip.state().scaleAtPinch, std::nullopt);
    gesture(band, Qt::ZoomNativeGesture, 0.5);
    // The held-back part still counts. The band multiplies (1 + value) over the gesture,
    // (1.005)(1.5), from the scale of 1 at the start.
    EXPECT_DOUBLE_EQ(strip.state().scale, 1.005 * 1.5);
    EXPECT_EQ(strip.state().scaleAtPinch, 1);
    EXPECT_TRUE(strip.zoomOutButton()->isEnabled());
    // 1.5075 × 201 is far past the deepest, so the scale is capped at 180.
    gesture(band, Qt::ZoomNativeGesture, 200);
    EXPECT_EQ(strip.state().scale, 180);
    EXPECT_FALSE(strip.zoomInButton()->isEnabled());
    EXPECT_EQ(strip.spanText(), QStringLiteral("2 min"));
    gesture(band, Qt::EndNativeGesture);
    EXPECT_EQ(strip.state().scaleAtPinch, std::nullopt);

    gesture(band, Qt::BeginNativeGesture);
    // A magnification of 1 − 0.999 = 0.001 is held at scale 1.
    gesture(band, Qt::ZoomNativeGesture, -0.999);
    EXPECT_EQ(strip.state().scale, 1);
    EXPECT_FALSE(strip.zoomOutButton()->isEnabled());
    gesture(band, Qt::EndNativeGesture);
}

TEST_F(DayStripTest, ControlWheelZoomsAndAPlainWheelDoesNot) {
    testing::DemoModel demo;
    Shown shown(demo.model());
    TimelineView& strip = shown.strip;
    DayStripBand* band = shown.band();
    const struct {
        int angle;
        Qt::KeyboardModifiers modifiers;
        double scale;
    } turns[] = {
        {240, Qt::ControlModifier, 2},  // two notches: a zoom button's step
        {120, Qt::NoModifier, 2},
        {-120, Qt::ControlModifier, 1.4142135623730951},
        {-960, Qt::ControlModifier, 1},
        {120, Qt::ControlModifier | Qt::ShiftModifier, 1.4142135623730951},
    };
    // Control-wheel steps accumulate on one state. Each notch of 120 multiplies the scale by √2,
    // so 240 doubles it and −960 divides by 16, held at 1. Shift alongside Control still zooms,
    // and a plain wheel leaves the scale alone. The wheel never starts a pinch.
    for (const auto& turn : turns) {
        wheel(band, turn.angle, turn.modifiers);
        EXPECT_NEAR(strip.state().scale, turn.scale, 1e-12) << turn.angle;
        EXPECT_EQ(strip.state().scaleAtPinch, std::nullopt);
    }
}

TEST_F(DayStripTest, TrackIsOneAdjustableElement) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    Shown shown(model);
    DayStripBand* band = shown.band();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(band);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Slider);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Time of day"));
    EXPECT_EQ(element->childCount(), 0);
    // The value is the selected memory's time with seconds. For the newest, at 14:01:20, the
    // 12-hour text contains "2:01:20".
    EXPECT_EQ(element->text(QAccessible::Value), Formats::timeWithSeconds(sample(model, 8).timestamp));
    EXPECT_TRUE(element->text(QAccessible::Value).contains(QStringLiteral("2:01:20")));

    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Decrease and increase step the selection one screenshot back and forward through the
    // chronological list.
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(model.selectedID(), sample(model, 7).id);
    EXPECT_EQ(element->text(QAccessible::Value), Formats::timeWithSeconds(sample(model, 7).timestamp));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(model.selectedID(), sample(model, 8).id);

    model.setSelectedID(std::nullopt);
    // With nothing selected the value text is "Empty".
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("Empty"));
}

// The band is a slider a screen reader can read and set, and the keyboard can step.
TEST_F(DayStripTest, TheBandHasAValueAndStepsWithTheArrowKeys) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    Shown shown(model);
    DayStripBand* band = shown.band();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(band);
    ASSERT_NE(element, nullptr);
    QAccessibleValueInterface* value = element->valueInterface();
    ASSERT_NE(value, nullptr);
    // The value is an index into the chronological list: from 0 to its last index, in steps of 1,
    // and at first 8, the newest.
    const int last = static_cast<int>(model.chronological().size()) - 1;
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), last);
    EXPECT_EQ(value->minimumStepSize().toInt(), 1);
    EXPECT_EQ(value->currentValue().toInt(), 8);

    value->setCurrentValue(3);
    EXPECT_EQ(model.selectedID(), sample(model, 3).id);
    EXPECT_EQ(element->text(QAccessible::Value), Formats::timeWithSeconds(sample(model, 3).timestamp));
    // A value past the end is held at the last index.
    value->setCurrentValue(last + 10);
    EXPECT_EQ(value->currentValue().toInt(), last);

    // Tab reaches it, and the arrows step a screenshot at a time.
    EXPECT_TRUE(band->focusPolicy() & Qt::TabFocus);
    value->setCurrentValue(5);
    // The window must be active and the band focused, or the key clicks would not reach it.
    QApplication::setActiveWindow(band->window());
    band->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(band->hasFocus());
    EXPECT_TRUE(element->state().focusable);
    QTest::keyClick(band, Qt::Key_Left);
    EXPECT_EQ(model.selectedID(), sample(model, 4).id);
    QTest::keyClick(band, Qt::Key_Right);
    QTest::keyClick(band, Qt::Key_Right);
    EXPECT_EQ(model.selectedID(), sample(model, 6).id);
    EXPECT_EQ(value->currentValue().toInt(), 6);
    // The picture is taken with the band focused.
    testing::snapshot(&shown.strip, "day_strip_focused");
}

TEST_F(DayStripTest, TrackHelpNamesThePanOnlyWhenZoomedIn) {
    testing::DemoModel demo;
    Shown shown(demo.model());
    // The help mentions shift-drag only after zooming in.
    EXPECT_EQ(shown.band()->trackHelp(), QStringLiteral("Drag to move through the day · pinch to zoom in"));
    shown.strip.zoomInButton()->click();
    EXPECT_EQ(shown.band()->trackHelp(),
              QStringLiteral("Drag to move through the day · shift-drag to pan · pinch to zoom"));
}

// The sample day around its fifth screenshot (11:30:40), zoomed by the snapshot option.
void picture(const QString& zoom, const QString& name, const QString& span, int width = narrowest) {
    // The snapshot zoom option sets the strip's starting scale over the sample day's 21600 s
    // extent. The strip is sized but never shown, and each snapshot is expected to write two
    // files.
    testing::DemoModel demo({QStringLiteral("--snapshot-zoom"), zoom});
    AppModel& model = demo.model();
    model.setSelectedID(sample(model, 4).id);
    TimelineView strip(model, QStringLiteral("Today"));
    strip.resize(width, strip.sizeHint().height());
    EXPECT_EQ(strip.spanText(), span);
    const QStringList written = testing::snapshot(&strip, name);
    EXPECT_EQ(written.size(), 2);
}

TEST_F(DayStripTest, PictureOfTwoHours) {
    // Scale 3 gives 21600 / 3 = 7200 s. The second call repeats it at the narrow width.
    picture(QStringLiteral("3"), QStringLiteral("day_strip_2h"), QStringLiteral("2 h"));
    picture(QStringLiteral("3"), QStringLiteral("day_strip_2h_narrow"), QStringLiteral("2 h"), besideResults);
}

// Scale 36 gives 600 s.
TEST_F(DayStripTest, PictureOfTenMinutes) {
    picture(QStringLiteral("36"), QStringLiteral("day_strip_10min"), QStringLiteral("10 min"));
}

// A busy day: a generated library of a screenshot every 16 seconds from midnight to 02:00, in
// runs of one application.
TEST_F(DayStripTest, PictureOfABusyDay) {
    testing::DemoModel demo({"--snapshot-scale", "450:16"});
    AppModel& model = demo.model();
    // 450 screenshots 16 s apart cover 7200 s, matching the "2 h" span expected at the starting
    // scale.
    ASSERT_EQ(model.chronological().size(), 450u);
    model.setSelectedID(sample(model, 200).id);
    TimelineView strip(model, QStringLiteral("Today"));
    strip.resize(narrowest, strip.sizeHint().height());
    EXPECT_EQ(strip.spanText(), QStringLiteral("2 h"));
    testing::snapshot(&strip, QStringLiteral("day_strip_busy"));
}

}  // namespace
}  // namespace quillory
