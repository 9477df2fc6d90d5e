// A model that records a scripted screen: the fake screen of tests/support on a display whose
// fingerprint cells are whole blocks of pixels (so a test changes exactly the cells it
// means), a lock it sets without telling anyone, a counting recognizer that can act while it
// reads, browsers that answer when the test says, and the real store and JPEG encoder.
#pragma once

#include "app/model/app_model.h"
#include "support/app/model_fixture.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillory::testing {

// Runs `action` on the GUI thread after what is queued there now: from a worker thread, it
// comes before the result of the job that is running.
inline void onGuiThread(std::function<void()> action) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

// The screen lock as the session layer would report it now, without the notification that
// a lock also posts (so only the capture step's own check sees it).
class ScriptedLock final : public SessionState {
public:
    bool screenLocked() const override { return locked; }
    bool sessionActive() const override { return true; }
    LockState lockState() const override {
        if (locked) return LockState::locked;
        return unknown ? LockState::unknown : LockState::unlocked;
    }
    std::atomic<bool> locked = false;
    // Nothing on the desktop tells the lock.
    std::atomic<bool> unknown = false;
};

// Reads "text <n>" from the n-th picture it is given; `during` runs on the reading thread
// while it reads (once), `fails` makes it throw.
class CountingRecognizer final : public TextRecognizer {
public:
    std::string recognize(const ImageView& image) override;
    int calls() const { return calls_; }
    void duringNextRead(std::function<void()> action);

    std::atomic<bool> fails = false;

private:
    std::atomic<int> calls_ = 0;
    std::mutex mutex_;
    std::function<void()> during_;
};

// Browsers whose answers the test gives: every request waits until answer().
class HeldAddresses final : public PageAddressSource {
public:
    bool knows(std::string_view appId) const override { return appId == "firefox"; }
    void request(const std::string& appId, std::int32_t pid, std::function<void(Reply)> done) override;
    // Answers the oldest request still waiting; false when none waits.
    bool answer(Reply reply);
    std::size_t waiting() const { return waiting_.size(); }

private:
    std::vector<std::function<void(Reply)>> waiting_;
};

// 1920 by 1152: each cell of a 192 by 192 fingerprint is a 10 by 6 block.
inline constexpr double displayWidth = 1920, displayHeight = 1152;

// A grey screen on which the first `changed` cells (row by row) are white.
ScreenImage cellPicture(int changed);

class CaptureFixture {
public:
    CaptureFixture();

    // The model over the fixture's fakes with the lock, recognizer and browsers above.
    AppModel& start();
    // The same, without waiting for what it starts (ModelFixture::begin).
    AppModel& begin();
    AppModel& model() { return fixture.model(); }

    // Records `screen` in place of the fixture's own (before start()).
    void useScreen(std::shared_ptr<FakeScreen> screen);
    // Shows `changed` white cells from the next screenshot on.
    void paint(int changed);
    // The editor's main window, opened and active; returns its id.
    std::uint32_t showEditor();
    // Every memory in the library, newest first, with its text.
    std::vector<Memory> rows();

    ModelFixture fixture;
    std::shared_ptr<ScriptedLock> lock = std::make_shared<ScriptedLock>();
    std::shared_ptr<CountingRecognizer> recognizer = std::make_shared<CountingRecognizer>();
    std::shared_ptr<HeldAddresses> addresses = std::make_shared<HeldAddresses>();

private:
    std::shared_ptr<std::atomic<int>> changed_ = std::make_shared<std::atomic<int>>(0);
};

// The editor, an ordinary application with a main window.
ScreenWindow editorWindow(std::string title = "notes.txt \xE2\x80\x94 Editor", ScreenRect frame = {100, 100, 1200, 800});

// A window of `app` of the given kind.
ScreenWindow windowOf(ScreenApp app, WindowKind kind, ScreenRect frame, std::string title = "");

}  // namespace quillory::testing
