// A desktop that misses a reply (KWin or GNOME Shell on a busy machine, a compositor's screen
// copy) is asked again after a pause that grows, while the status says whom the step waits for;
// recording stops only once the desktop has missed every reply for five minutes, and then says
// what to do.
#include "capture_support.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::CaptureFixture;
using testing::FakeScreen;

struct Request {
    ScreenRequest request;
    const char* waiting;  // the status while the step waits to ask again
    const char* stopped;  // the error once the desktop is given up
};

const Request requests[] = {
    {ScreenRequest::screenshot, "Still waiting for KWin to take a screenshot",
     "Capture stopped: KWin did not take a screenshot in 5 minutes of asking. Restart the desktop."},
    {ScreenRequest::windows, "Still waiting for KWin to say which windows are on screen",
     "Capture stopped: KWin did not say which windows are on screen in 5 minutes of asking. Restart the desktop."},
};

// The editor in front, and recording started while KWin is to miss `misses` replies of `request`.
AppModel& recordWhileMissing(CaptureFixture& capture, ScreenRequest request, int misses) {
    capture.showEditor();
    AppModel& model = capture.start();
    capture.fixture.screen->missReplies(request, misses, "KWin");
    model.toggleRecording();
    capture.fixture.settle();
    return model;
}

TEST(DesktopSilence, OneMissedReplyIsAskedAgainAfterASecondAndRecordingGoesOn) {
    for (const Request& r : requests) {
        SCOPED_TRACE(r.waiting);
        CaptureFixture capture;
        AppModel& model = recordWhileMissing(capture, r.request, 1);

        EXPECT_EQ(model.status(), QString::fromUtf8(r.waiting));
        EXPECT_TRUE(model.isRecording());
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        EXPECT_TRUE(capture.rows().empty());

        capture.fixture.advance(1);
        EXPECT_EQ(capture.fixture.screen->repliesMissed(), 1);
        ASSERT_EQ(capture.rows().size(), 1u);
        EXPECT_TRUE(model.status().startsWith(QStringLiteral("Saved at "))) << model.status().toStdString();
        EXPECT_TRUE(model.isRecording());
        EXPECT_FALSE(model.isCapturing());
    }
}

// Each miss in a row doubles the pause before the next question, up to a minute.
TEST(DesktopSilence, MissesInARowAreAskedAgainAfterPausesThatDouble) {
    CaptureFixture capture;
    AppModel& model = recordWhileMissing(capture, ScreenRequest::screenshot, 9);
    ASSERT_EQ(capture.fixture.screen->repliesMissed(), 1);
    int asked = 1;
    for (const double pause : {1, 2, 4, 8, 16, 32, 60, 60}) {
        SCOPED_TRACE("a pause of " + std::to_string(pause) + " s");
        capture.fixture.advance(pause - 0.5);
        EXPECT_EQ(capture.fixture.screen->repliesMissed(), asked) << "asked too soon";
        capture.fixture.advance(0.5);
        EXPECT_EQ(capture.fixture.screen->repliesMissed(), ++asked);
        EXPECT_EQ(model.status(), QStringLiteral("Still waiting for KWin to take a screenshot"));
        EXPECT_TRUE(model.isRecording());
    }
    capture.fixture.advance(60);
    EXPECT_EQ(capture.rows().size(), 1u) << "answered at the tenth question";
    EXPECT_TRUE(model.isRecording());
}

TEST(DesktopSilence, ADesktopThatMissesEveryReplyForFiveMinutesStopsRecordingSayingWhatToDo) {
    for (const Request& r : requests) {
        SCOPED_TRACE(r.waiting);
        CaptureFixture capture;
        AppModel& model = recordWhileMissing(capture, r.request, 1000);
        capture.fixture.advance(290);
        EXPECT_TRUE(model.isRecording()) << "given up before five minutes";
        EXPECT_EQ(model.status(), QString::fromUtf8(r.waiting));

        capture.fixture.advance(70);
        EXPECT_FALSE(model.isRecording());
        EXPECT_EQ(model.errorMessage(), QString::fromUtf8(r.stopped));
        EXPECT_EQ(model.status(), AppModel::idleStatus());
        EXPECT_FALSE(model.isCapturing());
        const int missed = capture.fixture.screen->repliesMissed();
        capture.fixture.advance(600);
        EXPECT_EQ(capture.fixture.screen->repliesMissed(), missed) << "asked after recording stopped";
    }
}

// A busy machine makes the desktop miss a reply now and then for as long as it is busy: each
// step that gets its answers starts the count afresh, so recording never stops for it.
TEST(DesktopSilence, AMissedReplyInEveryStepForTenMinutesNeverStopsRecording) {
    CaptureFixture capture;
    AppModel& model = recordWhileMissing(capture, ScreenRequest::screenshot, 0);
    ASSERT_EQ(capture.rows().size(), 1u);
    for (int step = 0; step < 20; ++step) {
        capture.paint(step + 1);  // a screen worth keeping
        capture.fixture.screen->missReplies(step % 2 == 0 ? ScreenRequest::screenshot : ScreenRequest::windows, 1,
                                           "KWin");
        capture.fixture.advance(31);
    }
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(capture.fixture.screen->repliesMissed(), 20);
    EXPECT_EQ(capture.rows().size(), 21u);
}

// Turning recording off ends the pause at once; turned on again, recording asks the desktop at
// once and counts its misses afresh.
TEST(DesktopSilence, RecordingStoppedWhileTheDesktopIsSilentStartsAfreshWhenTurnedOnAgain) {
    CaptureFixture capture;
    AppModel& model = recordWhileMissing(capture, ScreenRequest::screenshot, 1000);
    FakeScreen& screen = *capture.fixture.screen;
    capture.fixture.advance(200);
    model.toggleRecording();
    capture.fixture.advance(1);
    EXPECT_FALSE(model.isCapturing()) << "the pause outlived recording";
    EXPECT_EQ(model.status(), AppModel::idleStatus());

    model.toggleRecording();
    capture.fixture.settle();
    EXPECT_EQ(model.status(), QStringLiteral("Still waiting for KWin to take a screenshot"));
    capture.fixture.advance(250);
    EXPECT_TRUE(model.isRecording()) << "the misses before the stop were counted";
    screen.missReplies(ScreenRequest::screenshot, 0, "KWin");
    capture.fixture.advance(60);
    EXPECT_EQ(capture.rows().size(), 1u);
    EXPECT_TRUE(model.isRecording());
}

}  // namespace
}  // namespace quillory
