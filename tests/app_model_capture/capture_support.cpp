/*
 * Implements the test doubles and helpers that the capture tests share. The recognizer takes its
 * one pending action under a mutex, counts the call, runs the action, then throws or returns "text
 * <n>". The address source queues callbacks that answer() runs oldest first. The fixture puts its
 * lock, recognizer and address source into the model's services, and makes the fake screen paint
 * from a shared counter, so paint() takes effect at the next grab. The screen must be chosen with
 * useScreen() before start() or begin() hands the services to the model.
 */
#include "capture_support.h"

#include <stdexcept>

namespace quillory::testing {

std::string CountingRecognizer::recognize(const ImageView&) {
    std::function<void()> during;
    {
        std::lock_guard lock(mutex_);
        // exchange() empties during_ so the action runs for one read only. It runs after the lock
        // is released, so an action that calls duringNextRead again does not block on the
        // non-recursive mutex.
        during = std::exchange(during_, nullptr);
    }
    // The count rises before the action and before any throw, so a failing read still counts. The
    // first call returns "text 1", the third "text 3".
    const int call = ++calls_;
    if (during) during();
    if (fails) throw std::runtime_error("The text could not be read.");
    return "text " + std::to_string(call);
}

void CountingRecognizer::duringNextRead(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    during_ = std::move(action);
}

void HeldAddresses::request(const std::string&, std::int32_t, std::function<void(Reply)> done) {
    waiting_.push_back(std::move(done));
}

bool HeldAddresses::answer(Reply reply) {
    // An answer with nothing waiting is dropped and reported as false, so a test can assert that a
    // request was made.
    if (waiting_.empty()) return false;
    auto done = std::move(waiting_.front());
    // The callback leaves the queue before it runs, so a request made from inside it queues behind
    // the others instead of being erased.
    waiting_.erase(waiting_.begin());
    done(std::move(reply));
    return true;
}

ScreenImage cellPicture(int changed) {
    ScreenImage image;
    image.width = int(displayWidth);
    image.height = int(displayHeight);
    image.stride = std::size_t(image.width) * 4;
    // Every byte of the 4-byte pixels is 0x60, giving the grey that unchanged cells keep.
    image.pixels.assign(image.stride * std::size_t(image.height), 0x60);
    // 1920 / 192 = 10 and 1152 / 192 = 6, so each fingerprint cell is an exact 10 by 6 block.
    const int cellWidth = image.width / 192, cellHeight = image.height / 192;
    for (int cell = 0; cell < changed; ++cell) {
        // Cells fill row by row: cell 193 is the second cell of the second row, so x0 = 1 * 10 =
        // 10 and y0 = 1 * 6 = 6.
        const int x0 = (cell % 192) * cellWidth, y0 = (cell / 192) * cellHeight;
        // Each of the cell's 6 rows gets cellWidth * 4 = 40 bytes of 0xff, starting at that row's
        // offset plus x0 * 4.
        for (int y = y0; y < y0 + cellHeight; ++y)
            std::fill_n(image.pixels.data() + std::size_t(y) * image.stride + std::size_t(x0) * 4,
                        std::size_t(cellWidth) * 4, std::uint8_t(0xff));
    }
    return image;
}

CaptureFixture::CaptureFixture() {
    // These settings are written before the model starts, so the model reads them at begin().
    fixture.settings->values["capturesOnAppSwitch"] = false;
    fixture.settings->values["retentionDays"] = 0;
    useScreen(fixture.screen);
}

void CaptureFixture::useScreen(std::shared_ptr<FakeScreen> screen) {
    screen->setDisplays({{1, "screen", {0, 0, displayWidth, displayHeight}, true}});
    // The painter holds its own copy of the shared counter, so paint() changes what the next
    // screenshot shows, even for a screen set up before start().
    screen->setPainter([changed = changed_](const ScreenDisplay&) { return cellPicture(*changed); });
    // App-switch notices come from the screen actually in use, so they must be taken again each
    // time the screen is replaced.
    fixture.appSwitches = screen->watcher();
    fixture.screen = std::move(screen);
}

AppModel& CaptureFixture::start() {
    begin();
    fixture.settle();
    return model();
}

AppModel& CaptureFixture::begin() {
    ModelServices services = fixture.services();
    // These three replace the fixture's defaults, so every model this fixture starts uses the
    // scripted lock, recognizer and browsers.
    services.session = lock;
    services.recognizer = recognizer;
    services.pageAddresses = addresses;
    return fixture.begin(std::move(services));
}

void CaptureFixture::paint(int changed) { *changed_ = changed; }

std::uint32_t CaptureFixture::showEditor() {
    const std::uint32_t id = fixture.screen->addWindow(editorWindow());
    fixture.screen->activate(id);
    return id;
}

std::vector<Memory> CaptureFixture::rows() {
    // Fetches at most 1000 rows, which is more than any test here stores.
    return model().store()->fetch("", std::nullopt, std::nullopt, 1000, true);
}

ScreenWindow editorWindow(std::string title, ScreenRect frame) {
    return windowOf({"org.example.editor", "Editor", 4242, false}, WindowKind::normal, frame, std::move(title));
}

ScreenWindow windowOf(ScreenApp app, WindowKind kind, ScreenRect frame, std::string title) {
    ScreenWindow window;
    window.app = std::move(app);
    window.kind = kind;
    // Only normal, dialog and utility windows are marked as managed; menus, tooltips and other
    // kinds are not.
    window.managed = kind == WindowKind::normal || kind == WindowKind::dialog || kind == WindowKind::utility;
    window.frame = frame;
    window.title = std::move(title);
    return window;
}

}  // namespace quillory::testing
