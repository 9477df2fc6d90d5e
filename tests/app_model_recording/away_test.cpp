// Away and back: sleep, an inactive session and a locked screen stop recording with their
// status; the return starts it again 1.5 seconds later when resuming after absence is on.
#include "core/capture/inactivity_monitor.h"
#include "recording_probe.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

using testing::ModelFixture;
using testing::RecordingProbe;

// Posts what the session layer posts, and lets the model's handler run.
void post(ModelFixture& fixture, InactivityEvent event) {
    (event.isDistributed() ? fixture.distributed : fixture.workspace)->post(std::string(event.name()));
    fixture.settle();
}

void post(ModelFixture& fixture, ReturnEvent event) {
    (event.isDistributed() ? fixture.distributed : fixture.workspace)->post(std::string(event.name()));
    fixture.settle();
}

TEST(Away, EachAbsenceStopsRecordingWithItsStatusAndTheReturnResumesItWhenAsked) {
    struct Case {
        InactivityEvent away;
        ReturnEvent back;
        const char* status;
    };
    const std::vector<Case> cases = {
        {InactivityEvent::sleep, ReturnEvent::wake, "Paused when your computer went to sleep"},
        {InactivityEvent::sessionResigned, ReturnEvent::sessionActive, "Paused when your session became inactive"},
        {InactivityEvent::screenLocked, ReturnEvent::screenUnlocked, "Paused when the screen locked"},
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

            post(fixture, c.away);
            EXPECT_FALSE(model.isRecording());
            EXPECT_EQ(model.status(), c.status);
            EXPECT_EQ(model.stoppedForAway(), resumes);
            EXPECT_GT(model.generation(), generation) << "a capture in flight is dropped";

            fixture.advance(600);
            post(fixture, c.back);
            fixture.advance(1.4);
            EXPECT_FALSE(model.isRecording()) << "the return settles first";
            fixture.advance(0.1);
            EXPECT_EQ(model.isRecording(), resumes);
            EXPECT_FALSE(model.stoppedForAway()) << "the mark is spent";
            EXPECT_EQ(probe.steps.size(), resumes ? 2u : 1u);
        }
    }
}

TEST(Away, AnAbsenceWhileNotRecordingChangesNothing) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    probe.setStatus(QStringLiteral("Saved at 8:59 AM"));
    post(fixture, InactivityEvent::sleep);
    EXPECT_EQ(model.status(), "Saved at 8:59 AM");
    EXPECT_FALSE(model.stoppedForAway());
    post(fixture, ReturnEvent::wake);
    fixture.advance(2);
    EXPECT_FALSE(model.isRecording());
}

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
        model.toggleRecording();
        post(fixture, InactivityEvent::screenLocked);
        c.meanwhile(model);
        EXPECT_FALSE(model.stoppedForAway());
        post(fixture, ReturnEvent::screenUnlocked);
        fixture.advance(2);
        EXPECT_FALSE(model.isRecording());
    }
}

TEST(Away, SeveralReturnEventsStartRecordingOnce) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    RecordingProbe probe(model);
    model.toggleRecording();
    post(fixture, InactivityEvent::sleep);
    const auto generation = model.generation();
    post(fixture, ReturnEvent::wake);
    fixture.advance(0.5);
    post(fixture, ReturnEvent::screensWake);
    post(fixture, ReturnEvent::screenUnlocked);
    fixture.advance(2);
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(model.generation(), generation + 1) << "one start";
    EXPECT_EQ(probe.steps.size(), 2u);
}

TEST(Away, AReturnWithoutScreenRecordingSaysWhyAndAsksNothing) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    model.toggleRecording();
    post(fixture, InactivityEvent::sessionResigned);
    fixture.screen->setUnavailable("Quillory cannot record a Wayland session.");
    post(fixture, ReturnEvent::sessionActive);
    fixture.advance(1.5);
    EXPECT_FALSE(model.isRecording());
    EXPECT_FALSE(model.askedForPermission());
    EXPECT_EQ(model.status(), "Recording did not start: screen recording is not allowed");
}

}  // namespace
}  // namespace quillory

namespace quillory {
namespace {

// The session layer holds the sleep until the model lets it go: once recording has stopped,
// and at once when it was off.
TEST(Away, ASleepIsLetGoOnceRecordingHasStopped) {
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        ModelFixture fixture;
        AppModel& model = fixture.start();
        RecordingProbe probe(model);
        if (recording) model.toggleRecording();
        fixture.session->sleep();
        EXPECT_TRUE(fixture.session->pending()) << "the model has not handled it yet";
        fixture.settle();
        EXPECT_FALSE(model.isRecording());
        EXPECT_FALSE(fixture.session->pending());
        EXPECT_EQ(fixture.session->releases(), 1);
        fixture.session->lock();
        fixture.settle();
        EXPECT_EQ(fixture.session->releases(), 1) << "only a sleep is held";
    }
}

}  // namespace
}  // namespace quillory
