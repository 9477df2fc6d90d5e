// Starting and stopping recording: the loop's spacing, the next capture time of an empty
// library, the generation, what a stop clears, and when recording does not start.
#include "recording_probe.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <fstream>
#include <functional>
#include <vector>

namespace quillory {
namespace {

using testing::ModelFixture;
using testing::RecordingProbe;

TEST(Recording, ToggledOnCapturesAtOnceAndToggledOffCapturesNoMore) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    const auto before = model.generation();

    model.toggleRecording();
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(model.status(), "Waiting for your next screen");
    EXPECT_EQ(model.generation(), before + 1);
    ASSERT_EQ(probe.steps.size(), 1u) << "the first capture runs at once";
    EXPECT_EQ(probe.steps[0].at, 0);

    // Thirty fake seconds bring the second step, which is the loop's spacing before any
    // setInterval call.
    fixture.advance(30);
    EXPECT_EQ(probe.steps.size(), 2u);

    model.toggleRecording();
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.status(), AppModel::idleStatus());
    EXPECT_EQ(model.generation(), before + 2);
    // The stop cancels the token of the task that ran the loop's second step, so a step still in
    // flight would see it.
    EXPECT_TRUE(probe.steps[1].token.isCancelled()) << "the loop's step sees the stop";
    // Three hundred more seconds without a new step show the loop ended rather than being left
    // waiting.
    fixture.advance(300);
    EXPECT_EQ(probe.steps.size(), 2u);
}

TEST(Recording, TheDesktopsAccessibilitySupportIsOnWhileRecordingAndGivenBackHoweverItStops) {
    struct Case {
        const char* name;
        std::function<void(ModelFixture&, AppModel&)> stop;
    };
    // Each case ends recording a different way, and both must hand the desktop's accessibility
    // support back.
    const std::vector<Case> cases = {
        {"toggled off", [](ModelFixture&, AppModel& model) { model.toggleRecording(); }},
        {"the screen locks",
         [](ModelFixture& fixture, AppModel&) {
             fixture.session->lock();
             fixture.settle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        AppModel& model = fixture.start();
        EXPECT_FALSE(fixture.desktopAccessibility->on) << "left alone until recording starts";
        model.toggleRecording();
        fixture.settle();
        EXPECT_TRUE(fixture.desktopAccessibility->on);
        c.stop(fixture, model);
        EXPECT_FALSE(model.isRecording());
        EXPECT_FALSE(fixture.desktopAccessibility->on);
    }
}

TEST(Recording, TheLoopWaitsTheIntervalButAtLeastASecondAfterEachCaptureEnds) {
    struct Case {
        double interval;
        double captureTakes;
        std::vector<double> starts;
    };
    // Each wait starts when a capture ends and lasts at least one second. So 0.5 and NAN fall to 1
    // s, giving 0, 1, 2, 3. With 5 s and a 2 s capture the starts are 0, then 2 + 5 = 7, then 7 +
    // 2 + 5 = 14.
    const std::vector<Case> cases = {
        {0.5, 0, {0, 1, 2, 3}},
        {5, 0, {0, 5, 10}},
        {5, 2, {0, 7, 14}},  // the capture's own time comes on top
        {NAN, 0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.interval) + " s, capture " + ::testing::PrintToString(c.captureTakes));
        ModelFixture fixture;
        AppModel& model = fixture.start();
        model.setInterval(c.interval);
        RecordingProbe probe(model);
        probe.takes = c.captureTakes;
        model.toggleRecording();
        // Running half a second past the last expected start catches every start in the list but
        // not the next one. For example, {0, 5, 10} runs to 10.5, before 15.
        fixture.advance(c.starts.back() + 0.5);
        EXPECT_EQ(probe.times(), c.starts);
    }
}

TEST(Recording, ANewIntervalAppliesFromTheNextWait) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    model.toggleRecording();
    fixture.advance(10);
    model.setInterval(5);
    fixture.advance(26);
    // The wait begun at 0 keeps its 30 s, so the step lands at 30. The 5 s set at 10 only governs
    // the wait after it, which gives 35, and the run ends at 36, before 40.
    EXPECT_EQ(probe.times(), (std::vector<double>{0, 30, 35}));
}

TEST(Recording, TheNextCaptureTimeIsKeptOnlyWhileTheLibraryIsEmpty) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    model.setInterval(20);
    RecordingProbe probe(model);
    model.toggleRecording();
    // The library starts empty here, so the model announces when the next capture will come.
    EXPECT_EQ(model.nextCaptureAt(), fixture.clock->now() + 20);

    fixture.advance(20);
    EXPECT_EQ(model.nextCaptureAt(), fixture.clock->now() + 20) << "moves on after each capture";

    // Once the totals show one item, the next capture ends the announcement and later ones do not
    // bring it back.
    probe.setLibraryCount(1);  // the first screenshot was saved and the totals refreshed
    fixture.advance(20);
    EXPECT_EQ(model.nextCaptureAt(), std::nullopt);
    fixture.advance(20);
    EXPECT_EQ(model.nextCaptureAt(), std::nullopt);

    // Back to an empty library, the following capture sets the time again, until stop clears it.
    probe.setLibraryCount(0);
    fixture.advance(20);
    ASSERT_TRUE(model.nextCaptureAt().has_value());
    model.stop();
    EXPECT_EQ(model.nextCaptureAt(), std::nullopt);
}

TEST(Recording, StoppingClearsEverythingAndBumpsTheGenerationEachTimeAlsoWhenOff) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    model.toggleRecording();
    // A pause is started while recording so the test can check that stop ends it too.
    model.resumePause(fixture.clock->now() + 600);  // a pause is never meant to run while recording; stop ends it anyway
    // These settings keys are seeded so the test can see that stop removes them.
    fixture.settings->values["recordsAfterRelaunch"] = fixture.clock->now();
    fixture.settings->values["pausedUntil"] = fixture.clock->now() + 600;

    const auto before = model.generation();
    model.stop();
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.generation(), before + 1);
    EXPECT_EQ(model.status(), AppModel::idleStatus());
    EXPECT_EQ(model.pausedUntil(), std::nullopt);
    EXPECT_FALSE(fixture.settings->values.contains("recordsAfterRelaunch"));
    EXPECT_FALSE(fixture.settings->values.contains("pausedUntil"));

    // Callers such as the timed-pause menu stop whatever the state, to clear it.
    fixture.settings->values["recordsAfterRelaunch"] = fixture.clock->now();
    // Stopping while already off still bumps the generation and still removes the saved keys.
    model.stop();
    EXPECT_EQ(model.generation(), before + 2);
    EXPECT_FALSE(fixture.settings->values.contains("recordsAfterRelaunch"));
    EXPECT_EQ(model.status(), AppModel::idleStatus());

    // Nine hundred seconds pass the 600 s pause end, and the only step stays the one from the
    // toggle.
    fixture.advance(900);
    EXPECT_FALSE(model.isRecording()) << "the cancelled pause does not start recording";
    EXPECT_EQ(probe.steps.size(), 1u);
}

TEST(Recording, WithoutPermissionTheToggleAsksAndRecordsNothing) {
    ModelFixture fixture;
    // The screen reports it cannot record, so the toggle must ask for permission instead of
    // starting.
    fixture.screen->setUnavailable("Quillory cannot record a Wayland session.");
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    QSignalSpy changed(&model, &AppModel::changed);
    const auto before = model.generation();

    model.toggleRecording();
    EXPECT_FALSE(model.isRecording());
    EXPECT_TRUE(model.askedForPermission());
    EXPECT_GE(changed.count(), 1) << "views that show the permission redraw";
    EXPECT_EQ(model.status(), "Recording did not start: Quillory cannot record a Wayland session.");
    // A start that never happened leaves the generation as it was.
    EXPECT_EQ(model.generation(), before);
    EXPECT_TRUE(probe.steps.empty());
    EXPECT_FALSE(fixture.desktopAccessibility->on);
}

// Without a library the toggle says why recording did not start; the demo, which shows that
// it never records, has no message of its own.
TEST(Recording, DemoModeAndAMissingLibraryNeverRecordButTheToggleStillEndsATimedPause) {
    for (const bool demo : {true, false}) {
        SCOPED_TRACE(demo ? "demo" : "no library");
        ModelFixture fixture;
        // A plain file where the library folder belongs makes the library fail to open.
        if (!demo) std::ofstream(fixture.library()) << "a file where the library folder belongs";
        AppModel& model = fixture.start(demo ? QStringList{"--demo"} : QStringList{});
        RecordingProbe probe(model);
        // A 900 s pause is running when the toggle is pressed, and its status is kept for the demo
        // case.
        model.resumePause(fixture.clock->now() + 900);
        const QString paused = model.status();

        model.toggleRecording();
        EXPECT_FALSE(model.isRecording());
        EXPECT_EQ(model.pausedUntil(), std::nullopt);
        EXPECT_EQ(model.status(), demo ? paused : QStringLiteral("Recording did not start: History is unavailable."));
        EXPECT_FALSE(model.askedForPermission());
        // Nine hundred seconds run past the old pause end, and still no capture step runs.
        fixture.advance(900);
        EXPECT_TRUE(probe.steps.empty());
    }
}

TEST(Recording, StartedWhileTheLibraryOpensTheLoopCapturesOnceItIsOpen) {
    ModelFixture fixture;
    fixture.keys->hold();  // the keyring waits for the owner
    // The model is built directly rather than through start(), so the library is still opening
    // when the toggle comes.
    AppModel model(fixture.services());
    RecordingProbe probe(model);

    model.toggleRecording();
    EXPECT_TRUE(model.isRecording());
    // Recording is on, but no capture runs until the library is open.
    EXPECT_TRUE(probe.steps.empty());

    fixture.keys->release();
    fixture.settle(model);
    EXPECT_EQ(probe.steps.size(), 1u);
    EXPECT_TRUE(model.isRecording());
}

TEST(Recording, StartedWhileALibraryOpensThatThenFailsRecordingStopsAgain) {
    ModelFixture fixture;
    std::ofstream(fixture.library()) << "a file where the library folder belongs";
    fixture.keys->hold();
    AppModel model(fixture.services());
    RecordingProbe probe(model);

    model.toggleRecording();
    fixture.keys->release();
    fixture.settle(model);
    // Once the held library fails, recording is switched back off and the failure goes to
    // errorMessage rather than the status.
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(model.status(), AppModel::idleStatus());
    EXPECT_TRUE(probe.steps.empty());
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith("History is unavailable: "));
}

}  // namespace
}  // namespace quillory
