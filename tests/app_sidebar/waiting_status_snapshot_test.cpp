// The window while a capture step has waited two seconds for a browser's address: the saving
// spinner turns beside "Recording" and the status line says what the step waits for, at the
// smallest size, for a person to look at.
#include "app/model/app_model.h"
#include "app/views/workspace/workspace_view.h"
#include "listed_library.h"
#include "support/view_harness.h"

#include <functional>
#include <vector>

namespace quillory {
namespace {

// A browser that gives its address only when the test says.
class SlowBrowser final : public PageAddressSource {
public:
    bool knows(std::string_view appId) const override { return appId == "firefox"; }
    void request(const std::string&, std::int32_t, std::function<void(Reply)> done) override {
        waiting.push_back(std::move(done));
    }
    std::vector<std::function<void(Reply)>> waiting;
};

// Firefox's window in front, showing a page.
ScreenWindow firefoxPage() {
    ScreenWindow window;
    window.app = {"firefox", "Firefox", 5151, false};
    window.frame = {0, 0, 1200, 800};
    window.title = "A page";
    return window;
}

class WaitingStatusSnapshotTest : public testing::ViewTest {};

TEST_F(WaitingStatusSnapshotTest, AStepWaitingForABrowserSaysSoUnderTheSpinner) {
    testing::ModelFixture fixture;
    testing::plantScreenshots(fixture, 40, 400);
    fixture.screen->setFront(firefoxPage());
    const auto browser = std::make_shared<SlowBrowser>();
    ModelServices services = fixture.services();
    services.pageAddresses = browser;
    AppModel& model = fixture.start(std::move(services));
    WorkspaceView view(model);
    view.resize(WorkspaceView::smallestSize);
    view.show();
    fixture.settle();
    model.toggleRecording();
    fixture.settle();
    ASSERT_EQ(browser->waiting.size(), 1u);
    fixture.advance(2);
    ASSERT_TRUE(model.isSaving());
    ASSERT_EQ(model.status(), QStringLiteral("Still waiting for Firefox to tell the address of its page"));
    testing::snapshot(&view, QStringLiteral("window_waiting_for_a_browser_1000"), 1);
    browser->waiting.front()({PageAddressSource::Outcome::answered, "https://example.org/"});
    fixture.settle();
}

}  // namespace
}  // namespace quillory
