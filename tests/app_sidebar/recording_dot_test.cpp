// The recording state's wording, the dot's colour and breathing, and the footer's line.
#include "app/look/formats.h"
#include "app/look/look.h"
#include "app/look/motion.h"
#include "app/look/palette.h"
#include "app/model/app_model.h"
#include "app/views/common/spinner.h"
#include "app/views/workspace/recording_state.h"
#include "app/views/workspace/sidebar/recording_dot.h"
#include "app/views/workspace/sidebar/recording_line.h"
#include "core/time/local_calendar.h"
#include "support/app/model_fixture.h"
#include "support/view_harness.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QVariantAnimation>

namespace quillory {
namespace {

// TearDown puts reduced motion back on after each test, since several cases turn it off.
class RecordingDotTest : public testing::ViewTest {
protected:
    void TearDown() override { Motion::setReduced(true); }
};

// Shows a window and waits until it is on screen and active.
void showActive(QWidget& window) {
    // Breathing depends on the window being exposed and active, so the checks wait for both.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 60000));
}

// Built through the local calendar, so its local time is 14:05 whichever zone the test runs in.
double fivepast2PM() { return Calendar().instant(CivilDate{2026, 3, 5}, 14, 5, 0); }

TEST(RecordingStateText, OnlyTheEndOfAPauseIsMarked) {
    // The locale's short time ("2:05 PM", with the narrow space ICU puts before the AM/PM).
    const QString time = Formats::time(fivepast2PM());
    ASSERT_TRUE(time.startsWith(QStringLiteral("2:05")));
    struct Case {
        RecordingState state;
        QString text;
        QString time;
    };
    // Only the paused state carries a time; text.time() returns it, and timeStart is negative
    // exactly when there is none.
    const Case cases[] = {
        {RecordingState::on(), QStringLiteral("Recording"), QString()},
        {RecordingState::stopped(), QStringLiteral("Recording off"), QString()},
        {RecordingState::pausedUntil(fivepast2PM()), QStringLiteral("Paused until ") + time, time},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const RecordingText text = c.state.text();
        EXPECT_EQ(text.text, c.text);
        EXPECT_EQ(text.time(), c.time);
        EXPECT_EQ(text.timeStart < 0, c.time.isEmpty());
    }
}

// of() takes the recording flag and a stored pause end. A true flag gives on() even with a pause
// stored; otherwise a pause gives pausedUntil, and no pause gives stopped().
TEST(RecordingStateText, RecordingWinsOverAStoredPause) {
    EXPECT_EQ(RecordingState::of(true, fivepast2PM()), RecordingState::on());
    EXPECT_EQ(RecordingState::of(false, fivepast2PM()), RecordingState::pausedUntil(fivepast2PM()));
    EXPECT_EQ(RecordingState::of(false, std::nullopt), RecordingState::stopped());
}

TEST_F(RecordingDotTest, BreathesOnlyWhileRecordingWithMotion) {
    struct Case {
        const char* name;
        RecordingState state;
        bool reduced;
        bool breathes;
        ColorRole color;
    };
    const Case cases[] = {
        {"recording", RecordingState::on(), false, true, Palette::live},
        {"recording, motion reduced", RecordingState::on(), true, false, Palette::live},
        {"paused", RecordingState::pausedUntil(fivepast2PM()), false, false, Palette::waiting},
        {"off", RecordingState::stopped(), false, false, Palette::secondary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Motion::setReduced(c.reduced);
        RecordingDot dot(c.state);
        // Nothing is decided before the dot is first shown.
        EXPECT_FALSE(dot.isBreathing());
        showActive(dot);
        // Once shown and active, the dot breathes and steps only when recording with motion
        // allowed. The colour follows the state alone, and the dot starts at full opacity.
        EXPECT_EQ(dot.isBreathing(), c.breathes);
        EXPECT_EQ(dot.isStepping(), c.breathes);
        EXPECT_EQ(dot.color(), c.color());
        EXPECT_EQ(dot.opacity(), 1.0);
    }
}

// One breath spans 2600: the first 1300 fade from 1.0 to dimmest and the next 1300 come back. 650
// and 1950 are mirror points of the two legs, and adding seven whole cycles returns the same
// value.
TEST(RecordingDotBreath, FadesToItsDimmestAndBackInTwoLegsOfEaseInOut) {
    EXPECT_EQ(RecordingDot::breathAt(0), 1.0);
    EXPECT_NEAR(RecordingDot::breathAt(1300), RecordingDot::dimmest, 1e-9);
    EXPECT_NEAR(RecordingDot::breathAt(2600), 1.0, 1e-9);
    // Eased: a quarter of the way in, less than a quarter of the fade is done.
    EXPECT_GT(RecordingDot::breathAt(325), 1 - (1 - RecordingDot::dimmest) / 4);
    EXPECT_NEAR(RecordingDot::breathAt(650), RecordingDot::breathAt(1950), 1e-9);
    EXPECT_NEAR(RecordingDot::breathAt(650 + 2600 * 7), RecordingDot::breathAt(650), 1e-9);
}

TEST_F(RecordingDotTest, FollowsTheMotionSettingAndTheState) {
    RecordingDot dot(RecordingState::on());
    // Motion is still reduced here, as the first check shows, so the shown dot holds still until
    // the setting changes.
    showActive(dot);
    EXPECT_FALSE(dot.isBreathing());

    Motion::setReduced(false);
    ASSERT_TRUE(dot.isBreathing());
    EXPECT_TRUE(dot.isStepping());
    // QTRY polls while events run, so this waits until the animation has dimmed the dot at least
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(dot.opacity() < 1.0, 60000);

    // Reduced motion stops it at once, at full opacity.
    Motion::setReduced(true);
    EXPECT_FALSE(dot.isBreathing());
    EXPECT_FALSE(dot.isStepping());
    EXPECT_EQ(dot.opacity(), 1.0);

    // A pause stops it too, and the dot eases back to full opacity.
    Motion::setReduced(false);
    ASSERT_TRUE(dot.isBreathing());
    QTRY_VERIFY_WITH_TIMEOUT(dot.opacity() < 1.0, 60000);
    dot.setState(RecordingState::pausedUntil(fivepast2PM()));
    EXPECT_FALSE(dot.isBreathing());
    EXPECT_FALSE(dot.isStepping());
    // Leaving the breath mid-fade starts the settle animation. Jumping it to its end shows that it
    // finishes at full opacity in the waiting colour.
    EXPECT_EQ(dot.settle()->state(), QAbstractAnimation::Running);
    dot.settle()->setCurrentTime(dot.settle()->duration());
    EXPECT_EQ(dot.opacity(), 1.0);
    EXPECT_EQ(dot.color(), Palette::waiting());

    dot.setState(RecordingState::on());
    EXPECT_TRUE(dot.isBreathing());
    EXPECT_TRUE(dot.isStepping());
}

// Nobody sees the breath of a window behind others, minimised or hidden: it holds still at
// full opacity, and goes on when the window is in front again.
TEST_F(RecordingDotTest, HoldsStillWhileItsWindowIsInactiveMinimisedOrHidden) {
    Motion::setReduced(false);
    QWidget window;
    // The layout gives the dot to the window as its child, and the second window is there to take
    // activation away.
    auto* dot = new RecordingDot(RecordingState::on());
    (new QHBoxLayout(&window))->addWidget(dot);
    window.resize(120, 40);
    QWidget other;
    other.resize(120, 40);
    showActive(window);
    ASSERT_TRUE(dot->isStepping());

    // Another window in front.
    showActive(other);
    // Losing activation stops the steps; the settle animation brings the dot back to full opacity.
    EXPECT_FALSE(dot->isStepping());
    dot->settle()->setCurrentTime(dot->settle()->duration());
    EXPECT_EQ(dot->opacity(), 1.0);
    showActive(window);
    EXPECT_TRUE(dot->isStepping());

    // Minimised, then shown again.
    window.showMinimized();
    // Minimising and restoring may take effect only after events from the window system, so these
    // checks poll.
    QTRY_VERIFY_WITH_TIMEOUT(!dot->isStepping(), 60000);
    EXPECT_EQ(dot->opacity(), 1.0);
    window.showNormal();
    showActive(window);
    QTRY_VERIFY_WITH_TIMEOUT(dot->isStepping(), 60000);

    // Hidden.
    window.hide();
    EXPECT_FALSE(dot->isStepping());
    EXPECT_EQ(dot->opacity(), 1.0);
    // Hiding stops the steps at once while isBreathing stays true, so the breath goes on when the
    // window is shown again.
    EXPECT_TRUE(dot->isBreathing());
}

TEST_F(RecordingDotTest, TheLineFollowsRecordingAndTimedPauses) {
    testing::ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingLine line(model);
    showActive(line);
    // A fresh model starts out not recording, so the line reads off and the saving indicator is
    // hidden.
    EXPECT_EQ(line.label()->text().text, QStringLiteral("Recording off"));
    EXPECT_EQ(line.dot()->state(), RecordingState::stopped());
    EXPECT_FALSE(line.savingIndicator()->isVisibleTo(&line));

    model.toggleRecording();
    EXPECT_EQ(line.label()->text().text, QStringLiteral("Recording"));
    EXPECT_EQ(line.dot()->state(), RecordingState::on());

    model.stop();
    // A pause ending 1800 after now. The label's time is compared with RecordingState's own text,
    // so the locale's format need not be repeated here.
    const double until = fixture.clock->now() + 1800;
    model.resumePause(until);
    EXPECT_EQ(line.dot()->state(), RecordingState::pausedUntil(until));
    EXPECT_EQ(line.label()->text().time(), RecordingState::pausedUntil(until).text().time());
    EXPECT_TRUE(line.label()->text().text.startsWith(QStringLiteral("Paused until ")));
}

}  // namespace
}  // namespace quillory
