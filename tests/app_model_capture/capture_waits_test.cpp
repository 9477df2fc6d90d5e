// A step that waits a while at one point (for the desktop, the text recognition, a browser)
// says so in the status: meanwhile an app switch's capture is given up and the loop waits, so
// no screenshot is kept, and "Saved at …" of the last one under the saving spinner would say
// otherwise.
#include "capture_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace quillory {
namespace {

using testing::CaptureFixture;
using testing::onGuiThread;
using testing::windowOf;
using Outcome = PageAddressSource::Outcome;

const ScreenApp waitingBrowser{"firefox", "Firefox", 5151, false};

enum class StepWait { windowList, grab, reading, address };

TEST(CaptureWaits, AStepThatWaitsAtOnePointForTwoSecondsSaysWhatFor) {
    struct Case {
        StepWait wait;
        const char* status;
    };
    const Case cases[] = {
        {StepWait::windowList, "Still waiting for the desktop to say which windows are on screen"},
        {StepWait::grab, "Still waiting for the desktop's screenshot"},
        {StepWait::reading, "Still reading the text of the last screenshot"},
        {StepWait::address, "Still waiting for Firefox to tell the address of its page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CaptureFixture capture;
        capture.fixture.screen->setFront(windowOf(waitingBrowser, WindowKind::normal, {0, 0, 1600, 1000}, "A page"));
        AppModel& model = capture.start();

        // While the step waits there: a little under two seconds, then two.
        QString early;
        QString seen;
        const auto waitThere = [&] {
            capture.fixture.clock->advance(1.9);
            early = model.status();
            capture.fixture.clock->advance(0.1);
            seen = model.status();
        };
        if (c.wait == StepWait::grab) capture.fixture.screen->duringNextGrab([&](testing::FakeScreen&) { onGuiThread(waitThere); });
        if (c.wait == StepWait::reading) capture.recognizer->duringNextRead([&] { onGuiThread(waitThere); });
        model.toggleRecording();
        if (c.wait == StepWait::windowList) waitThere();
        capture.fixture.settle();
        if (c.wait == StepWait::address) {
            ASSERT_TRUE(model.isSaving()) << "under the spinner";
            waitThere();
        }
        ASSERT_TRUE(capture.addresses->answer({Outcome::answered, "https://example.org/"}));
        capture.fixture.settle();

        EXPECT_EQ(early, QStringLiteral("Waiting for your next screen"));
        EXPECT_EQ(seen, QString::fromUtf8(c.status));
        EXPECT_EQ(capture.rows().size(), 1u) << "the step went on";
        EXPECT_TRUE(model.status().startsWith(QStringLiteral("Saved at "))) << model.status().toStdString();
    }
}

}  // namespace
}  // namespace quillory
