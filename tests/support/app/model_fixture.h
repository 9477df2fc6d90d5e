// A model over fakes for tests: a temporary library folder and runtime folder, a fake clock,
// settings in memory and fakes of every other service. Typical use:
//
//     ModelFixture fixture;
//     fixture.settings->values["interval"] = "5";
//     AppModel& model = fixture.start();          // made, opened and started up
//     model.setQuery("invoice");
//     fixture.advance(0.18);                      // the clock moves, queued work settles
//     EXPECT_EQ(model.memories().size(), 1u);
//
// settle() runs the event loop until the model's workers have delivered every result, however
// long that takes (work that hangs is the test runner's timeout to catch); advance() moves the
// fake clock, firing due timers in order, and settles after each one.
#pragma once

#include "app/model/app_model.h"
#include "core/capture/notification_centre.h"
#include "support/app/fake_clock.h"
#include "support/app/fakes.h"
#include "support/fake_screen.h"
#include "support/fake_session.h"
#include "support/scratch.h"

#include <QImage>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <vector>

namespace quillory::testing {

class ModelFixture {
public:
    ModelFixture();
    ~ModelFixture();

    // The services over the fakes below, with `arguments` after the program's name.
    ModelServices services(const QStringList& arguments = {}) const;

    // Makes the fixture's model (replacing an earlier one) and settles: the library is open and
    // the start-up task has run as far as the clock allows.
    AppModel& start(const QStringList& arguments = {});
    // The same over services of the test's own (some fakes replaced, or real layers).
    AppModel& start(ModelServices services);
    // Makes the model without waiting for anything it starts: for a test that holds what the
    // start-up waits for (settle() would wait for it too).
    AppModel& begin(ModelServices services);
    // The model start() made.
    AppModel& model() { return *model_; }
    // Drops the model (its workers finish their queues first).
    void release() { model_.reset(); }

    // Runs the event loop until the model's workers have nothing pending.
    void settle();
    void settle(AppModel& model);
    // Moves the clock by `seconds`, letting the work each timer starts settle before the next.
    void advance(double seconds);

    // Every screenshot the model's library holds, newest first, and the stored picture of one,
    // decoded (null where it cannot be read).
    std::vector<Memory> rows();
    QImage picture(const Memory& memory);

    // Folders: the owner's library (not yet created), the runtime folder and the temporary
    // folder demo libraries use.
    std::filesystem::path library() const { return folder.path() / "Library"; }
    std::filesystem::path runtime() const { return folder.path() / "Runtime"; }
    std::filesystem::path temporary() const { return folder.path() / "Temporary"; }
    // This program's file as the model is told (not created): quillory-mcp would lie beside it.
    std::filesystem::path executable() const { return folder.path() / "bin" / "quillory"; }

    TempFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MemorySettingsFile> settings = std::make_shared<MemorySettingsFile>();
    std::shared_ptr<FakeKeyStore> keys = std::make_shared<FakeKeyStore>();
    // The screen and its watcher; switches come from screen->setFront() and activate().
    std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
    std::shared_ptr<AppSwitchWatcher> appSwitches = screen->watcher();
    // The session: lock and session state, the sleep delay and the centres the inactivity
    // monitor observes (session->lock() changes the state and posts, as the session layer does).
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<LocalNotificationCentre> workspace = session->workspace();
    std::shared_ptr<LocalNotificationCentre> distributed = session->distributed();
    std::shared_ptr<FakeLoginItems> loginItems = std::make_shared<FakeLoginItems>();
    std::shared_ptr<FakeColorScheme> colorScheme = std::make_shared<FakeColorScheme>();
    std::shared_ptr<FixedTextRecognizer> recognizer = std::make_shared<FixedTextRecognizer>();
    std::shared_ptr<FakePageAddresses> pageAddresses = std::make_shared<FakePageAddresses>();
    std::shared_ptr<FakePasswordFields> passwordFields = std::make_shared<FakePasswordFields>();
    std::shared_ptr<FakeDesktopAccessibility> desktopAccessibility = std::make_shared<FakeDesktopAccessibility>();
    std::shared_ptr<FakeRelauncher> relauncher = std::make_shared<FakeRelauncher>();
    // The Ollama server the model talks to; tests that embed point it at a fake one.
    Ollama::Endpoint ollama;

private:
    ScopedEnvironment runtimeDirectory_;
    ScopedEnvironment temporaryDirectory_;
    std::unique_ptr<AppModel> model_;
};

}  // namespace quillory::testing
