// Away and back: sleep, an inactive session and a locked screen stop recording with their
// status; the return starts it again 1.5 seconds later when resuming after absence is on and
// the owner is really back. Sleep and power-off wait until recording has stopped.
#include "recording_probe.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

using testing::FakeSession;
using testing::ModelFixture;
using testing::RecordingProbe;

// Scripts the session as the session layer changes it, and lets the model's handlers run.
void script(ModelFixture& fixture, void (FakeSession::*change)()) {
    ((*fixture.session).*change)();
    // Settling runs the model's handlers for the scripted session change before the test looks at
    // the model.
    fixture.settle();
}

// Every absence kind is tried with resuming on and off. The absence stops recording with its own
// status and raises the generation, and it sets the away mark only when resuming is on.
TEST(Away, EachAbsenceStopsRecordingWithItsStatusAndTheReturnResumesItWhenAsked) {
    struct Case {
        void (FakeSession::*away)();
        void (FakeSession::*back)();
        const char* status;
    };
    const std::vector<Case> cases = {
        {&FakeSession::sleep, &FakeSession::wake, "Paused when your computer went to sleep"},
        {&FakeSession::resign, &FakeSession::becomeActive, "Paused when your session became inactive"},
        {&FakeSession::lock, &FakeSession::unlock, "Paused when the screen locked"},
    };
    for (const Case& c : cases) {
        for (const bool resumes : {true, false}) {
            SCOPED_TRACE(std::string(c.status) + (resumes ? ", resumes" : ", stays off"));
            ModelFixture fixture;
            fixture.settings->values["resumesAfterAway"] = resumes;
            AppModel& model = fixture.start();
            RecordingProbe probe(model);
            model.toggleRecording();
            const auto generation = model.generation();

            script(fixture, c.away);
            EXPECT_FALSE(model.isRecording());
            EXPECT_EQ(model.status(), c.status);
            EXPECT_EQ(model.stoppedForAway(), resumes);
            EXPECT_GT(model.generation(), generation) << "a capture in flight is dropped";

            // After 600 seconds away the return waits 1.5 seconds, so at 1.4 recording is still
            // off and at 1.5 it is on only if resuming was asked. The mark is cleared either way.
            fixture.advance(600);
            script(fixture, c.back);
            fixture.advance(1.4);
            EXPECT_FALSE(model.isRecording()) << "the return settles first";
            fixture.advance(0.1);
            EXPECT_EQ(model.isRecording(), resumes);
            EXPECT_FALSE(model.stoppedForAway()) << "the mark is spent";
            // Two steps are the capture from the first toggle plus the one from the resumed
            // recording; without resuming only the first remains.
            EXPECT_EQ(probe.steps.size(), resumes ? 2u : 1u);
        }
    }
}

// After a sleep, a second sign of absence arrives while recording is already off. The wake then
// finds the owner still away, so nothing starts and the mark survives until the real return, which
// resumes 1.5 seconds later.
TEST(Away, AReturnWhileTheOwnerIsStillAwayKeepsTheMarkForTheNextOne) {
    struct Case {
        const char* name;
        void (*stillAway)(ModelFixture&);
        void (*reallyBack)(ModelFixture&);
    };
    const std::vector<Case> cases = {
        {"the screen is still locked", [](ModelFixture& f) { script(f, &FakeSession::lock); },
         [](ModelFixture& f) { script(f, &FakeSession::unlock); }},
        {"another session has the seat", [](ModelFixture& f) { script(f, &FakeSession::resign); },
         [](ModelFixture& f) { script(f, &FakeSession::becomeActive); }},
        {"the displays still sleep", [](ModelFixture& f) { f.screen->setDisplayAsleep(true); },
         [](ModelFixture& f) {
             f.screen->setDisplayAsleep(false);
             script(f, &FakeSession::screensWake);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        AppModel& model = fixture.start();
        model.toggleRecording();
        script(fixture, &FakeSession::sleep);
        c.stillAway(fixture);  // recording is off already: no second absence
        // The status stays at the sleep message because recording was already off when the second
        // absence came.
        EXPECT_EQ(model.status(), "Paused when your computer went to sleep");

        script(fixture, &FakeSession::wake);
        fixture.advance(5);
        EXPECT_FALSE(model.isRecording());
        EXPECT_TRUE(model.stoppedForAway());

        c.reallyBack(fixture);
        fixture.advance(1.4);
        EXPECT_FALSE(model.isRecording());
        fixture.advance(0.1);
        EXPECT_TRUE(model.isRecording());
    }
}

// An absence while recording is off keeps the earlier status, sets no mark, and the return starts
// nothing.
TEST(Away, AnAbsenceWhileNotRecordingChangesNothing) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    probe.setStatus(QStringLiteral("Saved at 8:59 AM"));
    script(fixture, &FakeSession::sleep);
    EXPECT_EQ(model.status(), "Saved at 8:59 AM");
    EXPECT_FALSE(model.stoppedForAway());
    script(fixture, &FakeSession::wake);
    fixture.advance(2);
    EXPECT_FALSE(model.isRecording());
}

// Stopping, toggling on and off, or turning resuming off between lock and unlock all clear the
// mark, so the unlock starts nothing.
TEST(Away, AStopOrAToggleAfterTheAbsenceSpendsTheMark) {
    struct Case {
        const char* name;
        void (*meanwhile)(AppModel&);
    };
    const std::vector<Case> cases = {
        {"stopped", [](AppModel& model) { model.stop(); }},
        {"toggled on and off", [](AppModel& model) {
             model.toggleRecording();
             model.toggleRecording();
         }},
        {"no longer resuming after absence", [](AppModel& model) { model.setResumesAfterAway(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        AppModel& model = fixture.start();
        // The capture step would see the lock at once and stop for it again.
        RecordingProbe probe(model);
        model.toggleRecording();
        script(fixture, &FakeSession::lock);
        c.meanwhile(model);
        EXPECT_FALSE(model.stoppedForAway());
        script(fixture, &FakeSession::unlock);
        fixture.advance(2);
        EXPECT_FALSE(model.isRecording());
    }
}

// A wake and then a screens-wake 0.5 seconds later both count as returns, yet recording starts
// once: the generation rises by exactly one, and there is one new step besides the first toggle's.
TEST(Away, SeveralReturnEventsStartRecordingOnce) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    model.toggleRecording();
    script(fixture, &FakeSession::sleep);
    const auto generation = model.generation();
    script(fixture, &FakeSession::wake);
    fixture.advance(0.5);
    script(fixture, &FakeSession::screensWake);
    fixture.advance(2);
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(model.generation(), generation + 1) << "one start";
    EXPECT_EQ(probe.steps.size(), 2u);
}

// A return while screen recording is unavailable does not start recording and shows no prompt; the
// status carries the screen's reason after "Recording did not start: ".
TEST(Away, AReturnWithoutScreenRecordingSaysWhyAndAsksNothing) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    model.toggleRecording();
    script(fixture, &FakeSession::resign);
    fixture.screen->setUnavailable("Quillory cannot record a Wayland session.");
    script(fixture, &FakeSession::becomeActive);
    fixture.advance(1.5);
    EXPECT_FALSE(model.isRecording());
    EXPECT_FALSE(model.askedForPermission());
    EXPECT_EQ(model.status(), "Recording did not start: Quillory cannot record a Wayland session.");
}

// The session layer holds a sleep or a power-off until the model lets it go: once recording
// has stopped, and at once when it was off.
TEST(Away, SleepAndPowerOffAreLetGoOnceRecordingHasStopped) {
    // A sleep while recording gives the sleep status. A power-off, or either event while recording
    // was off, ends at "Recording is off". In each case the session is held until the model
    // settles and is then released exactly once.
    struct Case {
        void (FakeSession::*announce)();
        bool recording;
        const char* status;
    };
    const std::vector<Case> cases = {
        {&FakeSession::sleep, true, "Paused when your computer went to sleep"},
        {&FakeSession::sleep, false, "Recording is off"},
        {&FakeSession::powerOff, true, "Recording is off"},
        {&FakeSession::powerOff, false, "Recording is off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.announce == &FakeSession::sleep ? "sleep" : "power-off") +
                     (c.recording ? ", recording" : ", not recording"));
        ModelFixture fixture;
        AppModel& model = fixture.start();
        RecordingProbe probe(model);
        if (c.recording) model.toggleRecording();
        ((*fixture.session).*c.announce)();
        // Before settling, the announcement is still pending because its handler has not run.
        EXPECT_TRUE(fixture.session->pending()) << "the model has not handled it yet";
        fixture.settle();
        EXPECT_FALSE(model.isRecording());
        EXPECT_EQ(model.status(), c.status);
        EXPECT_FALSE(fixture.session->pending());
        EXPECT_EQ(fixture.session->releases(), 1);
        // A lock afterwards adds no release, as only sleep and power-off are held.
        script(fixture, &FakeSession::lock);
        EXPECT_EQ(fixture.session->releases(), 1) << "only a sleep or a power-off is held";
    }
}

// A power-off releases the session but leaves the timed pause in place, both in the model and in
// the stored setting, so it can outlast the restart.
TEST(Away, ATimedPauseOutlivesAPowerOff) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    const double end = fixture.clock->now() + 3600;
    model.stop();
    fixture.settings->values["pausedUntil"] = end;
    model.resumePause(end);
    script(fixture, &FakeSession::powerOff);
    EXPECT_EQ(fixture.session->releases(), 1);
    EXPECT_EQ(model.pausedUntil(), end);
    EXPECT_EQ(fixture.settings->values["pausedUntil"].toDouble(), end);
}

}  // namespace
}  // namespace quillory
