// Timed pauses and the decisions at launch: the pause's countdown on the fake clock, ways a
// pause ends, the relaunch mark, a pause that outlived the last run, and reopening.
#include "app/model/quit_expectation.h"
#include "recording_probe.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <optional>
#include <vector>

namespace quillory {
namespace {

using testing::ModelFixture;
using testing::RecordingProbe;

// What the timed-pause menu does: stop, store the end, hand it to the model.
void pauseFor(ModelFixture& fixture, AppModel& model, double seconds) {
    // The stop comes before the stored end and the hand-over, matching the menu's order; the pause
    // then starts from stopped recording.
    const double end = fixture.clock->now() + seconds;
    model.stop();
    fixture.settings->values["pausedUntil"] = end;
    model.resumePause(end);
}

// The status reads 9:15 for an end 900 seconds ahead, so the fake clock starts at 9:00. The pause
// checks every 60 seconds, staying off for 14 minutes and resuming at the 15th, so the captures
// fall at 0 and 900.
TEST(TimedPause, FifteenMinutesAreWaitedInMinuteStepsAndThenRecordingResumes) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    model.toggleRecording();
    const double end = fixture.clock->now() + 900;
    pauseFor(fixture, model, 900);
    // Settling lets the recording loop's wait, cancelled by the stop, finish before the pause is
    // inspected.
    fixture.settle();  // the loop's cancelled wait ends

    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.pausedUntil(), end);
    EXPECT_TRUE(model.status().startsWith("Paused until 9:15")) << model.status().toStdString();
    for (int minute = 1; minute <= 14; ++minute) {
        EXPECT_EQ(fixture.clock->nextDue(), 60) << "minute " << minute;
        fixture.advance(60);
        EXPECT_FALSE(model.isRecording()) << "minute " << minute;
    }
    fixture.advance(60);
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(model.status(), "Waiting for your next screen");
    EXPECT_EQ(model.pausedUntil(), std::nullopt);
    // Ending the pause also removes the stored end, so a restart will not pause again.
    EXPECT_FALSE(fixture.settings->values.contains("pausedUntil"));
    EXPECT_EQ(probe.times(), (std::vector<double>{0, 900}));
}

// Each minute's check compares the wall clock with the end instead of counting ticks. After one
// tick the clock jumps 3500 seconds, so the next tick reads 3620 elapsed against a 3600 end and
// resumes.
TEST(TimedPause, TheRemainingTimeIsMeasuredOnTheWallClockEachMinute) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    pauseFor(fixture, model, 3600);
    fixture.advance(60);
    // The computer slept for most of the hour: the wall clock moved on alone.
    fixture.clock->setNow(fixture.clock->now() + 3500);
    EXPECT_FALSE(model.isRecording());
    fixture.advance(60);
    EXPECT_TRUE(model.isRecording()) << "a minute later, not fifty-nine";
}

// Cancelling with no pause keeps the status. Cancelling a pause clears it and its stored end and
// shows the idle status, without starting recording in the 1800 seconds after.
TEST(TimedPause, CancellingEndsItWithoutRecordingAndCancellingNoneChangesNothing) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    probe.setStatus(QStringLiteral("Saved at 8:59 AM"));
    model.cancelTimedPause();
    EXPECT_EQ(model.status(), "Saved at 8:59 AM");

    pauseFor(fixture, model, 900);
    model.cancelTimedPause();
    EXPECT_EQ(model.pausedUntil(), std::nullopt);
    EXPECT_EQ(model.status(), AppModel::idleStatus());
    EXPECT_FALSE(fixture.settings->values.contains("pausedUntil"));
    fixture.advance(1800);
    EXPECT_FALSE(model.isRecording());
}

// Each case acts 120 seconds into a 900 second pause and then waits past the old end, to 1020.
// Toggling, stopping, or a longer pause ending at 3720 must keep the old end from starting
// recording.
TEST(TimedPause, APauseEndedOrReplacedByAnotherPathDoesNotStartRecordingLater) {
    struct Case {
        const char* name;
        void (*meanwhile)(ModelFixture&, AppModel&);
    };
    const std::vector<Case> cases = {
        {"toggled on and off again",
         [](ModelFixture&, AppModel& model) {
             model.toggleRecording();
             model.toggleRecording();
         }},
        {"stopped, as deleting all history does", [](ModelFixture&, AppModel& model) { model.stop(); }},
        {"replaced by a longer pause without a stop",
         [](ModelFixture& fixture, AppModel& model) { model.resumePause(fixture.clock->now() + 3600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        AppModel& model = fixture.start();
        pauseFor(fixture, model, 900);
        fixture.advance(120);
        c.meanwhile(fixture, model);
        fixture.advance(900);
        EXPECT_FALSE(model.isRecording());
    }
}

// When the pause ends but the screen cannot be recorded, the pause is still cleared and stored
// nowhere. The status gives the reason and no prompt is shown.
TEST(TimedPause, AnEndThatCannotStartRecordingSaysWhyAndAsksNothing) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    pauseFor(fixture, model, 900);
    fixture.screen->setUnavailable("Quillory cannot record a Wayland session.");
    fixture.advance(900);
    EXPECT_FALSE(model.isRecording());
    EXPECT_FALSE(model.askedForPermission()) << "nobody is there to answer a prompt";
    EXPECT_EQ(model.status(), "Recording did not start: Quillory cannot record a Wayland session.");
    EXPECT_EQ(model.pausedUntil(), std::nullopt);
    EXPECT_FALSE(fixture.settings->values.contains("pausedUntil"));
}

// In demo mode the end of a pause clears it and shows the idle status, but recording stays off.
TEST(TimedPause, InDemoModeItsEndLeavesRecordingOffAndSaysSo) {
    ModelFixture fixture;
    AppModel& model = fixture.start({"--demo"});
    model.resumePause(fixture.clock->now() + 900);
    fixture.advance(900);
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.pausedUntil(), std::nullopt);
    EXPECT_EQ(model.status(), AppModel::idleStatus());
}

// A relaunch mark counts when it is under 180 seconds from launch in either direction: 179 and
// -179 record, and 180, -180 and 3600 do not. In every case, even without a mark, the key is gone
// afterwards.
TEST(Launch, ARelaunchMarkIsHonouredOnlyWhenUnderThreeMinutesAwayAndIsAlwaysRemoved) {
    struct Case {
        std::optional<double> markAge;  // seconds before the launch; negative: after it
        bool records;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false}, {0, true}, {179, true}, {180, false}, {3600, false}, {-179, true}, {-180, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markAge ? ::testing::PrintToString(*c.markAge) : "no mark");
        ModelFixture fixture;
        // The mark stores the clock time it was written, so the launch time minus its age places
        // it that many seconds earlier.
        if (c.markAge) fixture.settings->values["recordsAfterRelaunch"] = fixture.clock->now() - *c.markAge;
        AppModel& model = fixture.start();
        model.finishedLaunching(false);
        EXPECT_EQ(model.isRecording(), c.records);
        EXPECT_FALSE(fixture.settings->values.contains("recordsAfterRelaunch"));
    }
}

// An end 1200 seconds ahead wins over both recording at launch and a 10 second old relaunch mark.
// The status shows 9:20, the end stays stored, the mark is spent, and recording starts when the
// pause runs out.
TEST(Launch, APauseStillAheadIsRestoredAndKeepsRecordingOffWhateverElseAsks) {
    ModelFixture fixture;
    const double end = fixture.clock->now() + 1200;
    fixture.settings->values["pausedUntil"] = end;
    fixture.settings->values["recordsAtLaunch"] = true;
    fixture.settings->values["recordsAfterRelaunch"] = fixture.clock->now() - 10;
    AppModel& model = fixture.start();
    model.finishedLaunching(false);

    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.pausedUntil(), end);
    EXPECT_TRUE(model.status().startsWith("Paused until 9:20")) << model.status().toStdString();
    EXPECT_TRUE(fixture.settings->values.contains("pausedUntil")) << "it survives another restart";
    EXPECT_FALSE(fixture.settings->values.contains("recordsAfterRelaunch"));
    fixture.advance(1200);
    EXPECT_TRUE(model.isRecording());
}

// An end 60 seconds past, an end equal to now and a non-date string are all removed, and then
// recording at launch alone decides. The times come from a separate fixture, so the cases rely on
// every fixture's clock starting at the same time.
TEST(Launch, APauseThatHasEndedOrIsNoDateIsRemovedAndRecordingAtLaunchDecides) {
    struct Case {
        QVariant stored;
        bool recordsAtLaunch;
    };
    ModelFixture reference;
    const double past = reference.clock->now() - 60;
    const std::vector<Case> cases = {
        {past, true}, {past, false}, {QStringLiteral("tomorrow"), true}, {reference.clock->now(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        ModelFixture fixture;
        fixture.settings->values["pausedUntil"] = c.stored;
        fixture.settings->values["recordsAtLaunch"] = c.recordsAtLaunch;
        AppModel& model = fixture.start();
        model.finishedLaunching(false);
        EXPECT_EQ(model.isRecording(), c.recordsAtLaunch);
        EXPECT_EQ(model.pausedUntil(), std::nullopt);
        EXPECT_FALSE(fixture.settings->values.contains("pausedUntil"));
    }
}

// The status line says why in short: the screen's first sentence (what is wrong; what to do
// follows it), or the desktop's own short reason where no backend records it.
TEST(Launch, RecordingAtLaunchWithoutPermissionSaysWhyAndAsksNothing) {
    // An empty reason makes the test feed the desktop's own off reason to the screen fake, so the
    // status comes from the desktop description.
    struct Case {
        const char* what;
        std::optional<ScreenChoice> desktop;
        std::string reason;  // empty: the desktop's
        const char* status;
    };
    const std::vector<Case> cases = {
        {"the GNOME Shell extension turned off", std::nullopt,
         "The Quillory extension for GNOME Shell is turned off. Turn it on in the Extensions app to record.",
         "Recording did not start: The Quillory extension for GNOME Shell is turned off."},
        {"one sentence", std::nullopt, "Quillory cannot record a Wayland session.",
         "Recording did not start: Quillory cannot record a Wayland session."},
        {"KWin keeping its screenshots from this program",
         ScreenChoice{SessionKind::wayland, "KDE", nullptr, {WaylandLack::kwinScreenshotsRefused}}, "",
         "Recording did not start: KWin refused Quillory its screenshots."},
        {"a desktop that tells nothing",
         ScreenChoice{SessionKind::wayland, "Weston", nullptr, {WaylandLack::windowList, WaylandLack::screenshots}}, "",
         "Recording did not start: This desktop does not tell Quillory what is on screen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        fixture.settings->values["recordsAtLaunch"] = true;
        ModelServices services = fixture.services();
        if (c.desktop) services.desktop = DesktopFound::describe(*c.desktop);
        // Where a reason is given, only its first sentence reaches the status, as the GNOME Shell
        // case shows, where the advice after it is dropped.
        fixture.screen->setUnavailable(c.reason.empty() ? services.desktop.offReason->toStdString() : c.reason);
        AppModel& model = fixture.start(std::move(services));
        model.finishedLaunching(false);
        EXPECT_FALSE(model.isRecording());
        EXPECT_FALSE(model.askedForPermission());
        EXPECT_EQ(model.status(), c.status);
    }
}

// In demo mode a fresh relaunch mark and a pause 600 seconds ahead are both ignored and left
// untouched: nothing records, no pause is restored and the change counter stays at zero.
TEST(Launch, InDemoModeNothingIsReadOrRemoved) {
    ModelFixture fixture;
    fixture.settings->values["recordsAfterRelaunch"] = fixture.clock->now();
    fixture.settings->values["pausedUntil"] = fixture.clock->now() + 600;
    AppModel& model = fixture.start({"--demo"});
    model.finishedLaunching(true);
    fixture.advance(1);
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.pausedUntil(), std::nullopt);
    EXPECT_EQ(fixture.settings->changes, 0);
}

TEST(Launch, ALoginLaunchClosesTheMainWindowsAMomentLaterAndLeavesTheOthers) {
    for (const bool atLogin : {true, false}) {
        SCOPED_TRACE(atLogin ? "at login" : "opened by the owner");
        ModelFixture fixture;
        AppModel& model = fixture.start();
        QWidget workspace;
        workspace.setObjectName("workspace");
        QWidget secondWorkspace;
        secondWorkspace.setObjectName("workspace-2");
        QWidget settings;
        settings.setObjectName("settings");
        QWidget unnamed;
        for (QWidget* window : {&workspace, &secondWorkspace, &settings, &unnamed}) window->show();

        model.finishedLaunching(atLogin);
        fixture.advance(0.29);
        EXPECT_TRUE(workspace.isVisible());
        fixture.advance(0.02);
        EXPECT_EQ(workspace.isVisible(), !atLogin);
        EXPECT_EQ(secondWorkspace.isVisible(), !atLogin);
        EXPECT_TRUE(settings.isVisible());
        EXPECT_TRUE(unnamed.isVisible());
    }
}

TEST(Relaunch, RecordingSurvivesAnUpdateRelaunchThroughTheMark) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    model.toggleRecording();
    // Preparing expects a quit within 60 seconds and stores the current time as the mark, which
    // the relaunch 20 seconds later finds within its 180 seconds.
    model.prepareForRelaunch();
    EXPECT_EQ(QuitExpectation::until(), fixture.clock->now() + 60);
    EXPECT_EQ(fixture.settings->values["recordsAfterRelaunch"].toDouble(), fixture.clock->now());

    fixture.advance(20);  // the update is installed
    AppModel& relaunched = fixture.start();
    relaunched.finishedLaunching(false);
    EXPECT_TRUE(relaunched.isRecording());
    EXPECT_FALSE(fixture.settings->values.contains("recordsAfterRelaunch"));
    // The quit expectation is read and set through the class itself, not through a fixture, so
    // each test clears it to keep it from reaching the next.
    QuitExpectation::expectUntil(std::nullopt);
}

// With recording off, or in demo mode, where the toggle leaves it off, the 60 second quit
// expectation is still set but no mark is written.
TEST(Relaunch, NoMarkIsWrittenWhileNotRecordingOrInDemoMode) {
    for (const bool demo : {false, true}) {
        ModelFixture fixture;
        AppModel& model = fixture.start(demo ? QStringList{"--demo"} : QStringList{});
        if (demo) model.toggleRecording();  // stays off in demo mode
        model.prepareForRelaunch();
        EXPECT_EQ(QuitExpectation::until(), fixture.clock->now() + 60);
        EXPECT_FALSE(fixture.settings->values.contains("recordsAfterRelaunch"));
        QuitExpectation::expectUntil(std::nullopt);
    }
}

// Reopening starts the same executable with the arguments minus "--launched-at-login" and sets the
// quit expectation. It quits only after the settle returns control to the event loop, so there are
// no quits before and exactly one after.
TEST(Reopen, StartsThisProgramAgainAsANewInstanceAndQuitsOnceBackInTheEventLoop) {
    ModelFixture fixture;
    AppModel& model = fixture.start({"--launched-at-login", "--demo", "--reopened"});
    model.reopen();
    EXPECT_EQ(QuitExpectation::until(), fixture.clock->now() + 60);
    ASSERT_EQ(fixture.relauncher->started.size(), 1u);
    EXPECT_EQ(fixture.relauncher->started[0].first, fixture.executable());
    EXPECT_EQ(fixture.relauncher->started[0].second, (QStringList{"--demo", "--reopened"}));
    EXPECT_EQ(fixture.relauncher->quits, 0);
    fixture.settle();
    EXPECT_EQ(fixture.relauncher->quits, 1);
    QuitExpectation::expectUntil(std::nullopt);
}

// When the new instance cannot start, there is no quit and the quit expectation is cleared, so a
// later quit is treated as usual. The error message asks the owner to quit and reopen by hand.
TEST(Reopen, WhenNoNewInstanceStartsThisOneStaysAndSaysSo) {
    ModelFixture fixture;
    fixture.relauncher->fails = true;
    AppModel& model = fixture.start();
    model.reopen();
    fixture.settle();
    EXPECT_EQ(fixture.relauncher->quits, 0);
    EXPECT_EQ(QuitExpectation::until(), std::nullopt) << "a later quit asks as usual";
    EXPECT_EQ(model.errorMessage(), "Could not reopen Quillory. Quit it and open it again.");
}

}  // namespace
}  // namespace quillory
