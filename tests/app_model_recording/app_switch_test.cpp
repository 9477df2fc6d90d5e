// The capture after an application switch: 0.45 seconds later, after a running capture has
// ended (waiting at most 20 times 0.1 seconds), once for a burst of switches, and never after
// the setting or recording went off.
#include "recording_probe.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillory {
namespace {

using testing::ModelFixture;
using testing::RecordingProbe;

const ScreenApp editor{"org.gnome.TextEditor", "Text Editor", 4100, false};
const ScreenApp browser{"firefox", "Firefox", 4200, false};
const ScreenApp ourselves{"quillory", "Quillory", 4300, true};

// Settling after setting the front window lets the model's switch handler schedule its capture
// before the test moves the clock.
void switchTo(ModelFixture& fixture, const ScreenApp& app) {
    ScreenWindow window;
    window.app = app;
    fixture.screen->setFront(window);
    fixture.settle();
}

// A recording model whose first capture ran at 0; the loop's next one is due at 30.
struct Recording {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingProbe probe{model};

    Recording() { model.toggleRecording(); }
};

// Switches at 1 and 1.2 collapse into one capture 0.45 after the last, at 1.2 + 0.45 = 1.65. The
// second step is that capture, and the loop's next capture at 30 lies past the window, which ends
// at 6.2.
TEST(AppSwitch, TwoSwitchesInQuickSuccessionGiveOneCaptureAfterTheLast) {
    Recording r;
    r.fixture.advance(1);
    switchTo(r.fixture, editor);
    r.fixture.advance(0.2);
    switchTo(r.fixture, browser);
    r.fixture.advance(5);
    ASSERT_EQ(r.probe.steps.size(), 2u);
    EXPECT_NEAR(r.probe.steps[1].at, 1.65, 1e-9);
}

// The switch at 0.1 makes its capture due at 0.55, then polls every 0.1 while the loop's capture
// still runs. After at most twenty polls it steps anyway and marks the step overlapped.
TEST(AppSwitch, ASwitchWaitsForARunningCaptureButNoLongerThanTwoSeconds) {
    struct Case {
        double captureTakes;
        double switchCaptureAt;
        bool overlapped;  // the step found the other capture still running and returned
    };
    // With a 0.7 capture the polls at 0.55 and 0.65 find it running and the one at 0.75 finds it
    // done; with a 3 second capture it is still running at 2.55, so the step goes ahead
    // overlapped.
    const std::vector<Case> cases = {
        {0, 0.55, false},
        {0.7, 0.75, false},  // the first poll after the capture ended at 0.7
        {3, 2.55, true},     // 0.1 + 0.45 + 20 × 0.1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captureTakes);
        ModelFixture fixture;
        AppModel& model = fixture.start();
        RecordingProbe probe(model);
        probe.takes = c.captureTakes;
        model.toggleRecording();  // its capture runs from 0
        fixture.advance(0.1);
        switchTo(fixture, editor);
        fixture.advance(5);
        ASSERT_EQ(probe.steps.size(), 2u);
        EXPECT_NEAR(probe.steps[1].at, c.switchCaptureAt, 1e-9);
        EXPECT_EQ(probe.steps[1].overlapped, c.overlapped);
    }
}

// A switch to this program still runs a capture step, but the last active application keeps its
// previous value.
TEST(AppSwitch, SwitchingToThisApplicationAlsoRunsTheStep) {
    Recording r;
    const auto before = r.model.lastActiveApp();
    r.fixture.advance(1);
    switchTo(r.fixture, ourselves);
    r.fixture.advance(1);
    EXPECT_EQ(r.probe.steps.size(), 2u) << "the step itself says to switch to another app";
    EXPECT_EQ(r.model.lastActiveApp(), before);
}

// A change made 0.2 after the switch, while the 0.45 wait is still running, must drop the pending
// capture.
TEST(AppSwitch, NothingIsCapturedOnceTheSettingOrRecordingWentOffDuringTheWait) {
    struct Case {
        const char* name;
        void (*meanwhile)(AppModel&);
    };
    const std::vector<Case> cases = {
        {"setting off", [](AppModel& model) { model.setCapturesOnAppSwitch(false); }},
        {"stopped", [](AppModel& model) { model.stop(); }},
        {"toggled off and on", [](AppModel& model) {
             model.toggleRecording();
             model.toggleRecording();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording r;
        r.fixture.advance(1);
        switchTo(r.fixture, editor);
        r.fixture.advance(0.2);
        c.meanwhile(r.model);
        const auto afterwards = r.probe.steps.size();  // toggling on captures at once
        // Waiting 5 more seconds covers the switch capture's 0.45 delay and every poll it might
        // make, so an unchanged count shows it was dropped.
        r.fixture.advance(5);
        EXPECT_EQ(r.probe.steps.size(), afterwards);
    }
}

// The first pass has the setting on but no recording; the second records with the setting off.
// Neither may turn a switch into a step.
TEST(AppSwitch, SwitchesAreIgnoredWhileNotRecordingOrWithTheSettingOff) {
    for (const bool recording : {false, true}) {
        ModelFixture fixture;
        fixture.settings->values["capturesOnAppSwitch"] = recording ? false : true;
        AppModel& model = fixture.start();
        RecordingProbe probe(model);
        if (recording) model.toggleRecording();
        const auto before = probe.steps.size();
        switchTo(fixture, editor);
        fixture.advance(5);
        EXPECT_EQ(probe.steps.size(), before);
    }
}

TEST(AppSwitch, TheSettingSwitchedOnWhileRecordingStartsWatching) {
    ModelFixture fixture;
    fixture.settings->values["capturesOnAppSwitch"] = false;
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    model.toggleRecording();
    // Turning the setting on mid-recording starts watching at once, so the switch yields a capture
    // 0.45 later, well inside the one second waited.
    model.setCapturesOnAppSwitch(true);
    switchTo(fixture, editor);
    fixture.advance(1);
    EXPECT_EQ(probe.steps.size(), 2u);
}

// A capture taking one second keeps the switch step alive: it starts at 2.45 and is still running
// at 2.5, when the stop or the newer switch arrives.
TEST(AppSwitch, TheStepOfASwitchCaptureIsCancelledByANewerSwitchOrAStop) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop" : "newer switch");
        Recording r;
        r.probe.takes = 1;
        r.fixture.advance(2);  // past the loop's first capture
        switchTo(r.fixture, editor);
        r.fixture.advance(0.5);
        ASSERT_EQ(r.probe.steps.size(), 2u);
        // The token copied from the probe still reflects a later cancellation, so the test can
        // watch the running step from outside.
        const CancelToken step = r.probe.steps[1].token;
        EXPECT_FALSE(step.isCancelled());
        if (stop) {
            r.model.stop();
        } else {
            switchTo(r.fixture, browser);
        }
        EXPECT_TRUE(step.isCancelled()) << "the step saves nothing once its task is cancelled";
    }
}

}  // namespace
}  // namespace quillory
