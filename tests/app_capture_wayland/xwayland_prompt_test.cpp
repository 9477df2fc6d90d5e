// GnuPG's GTK 2 passphrase prompt (pinentry-gtk-2) on XWayland, end to end: the model with the
// screen backend the session chooses (wlroots), in the launcher's headless Sway with XWayland,
// on private buses where the test plays logind. The prompt is on no accessibility bus (GTK 2
// loads its bridge only through GTK_MODULES), so the password-field question is left to a fake
// that never finds one; the prompt holds XWayland's keyboard, and that alone must keep every
// screenshot out while a passphrase is typed. Once it is gone, a terminal on Wayland and one
// on XWayland are recorded again.
#include "app/model/app_model.h"
#include "core/capture/screen_backend.h"
#include "core/imaging/text_recognizer.h"
#include "platform/screen_backends.h"
#include "platform/session/session_signals.h"
#include "platform/wayland/wayland_screen.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"
#include "support/fake_logind.h"
#include "support/piped_program.h"
#include "support/qt_print.h"
#include "wayland/sway_clients.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillory::xwayland_prompt {
namespace {

using namespace quillory::testing;

constexpr int interval = 5;

class XwaylandPrompt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { found_ = pinWaylandDisplay() && pinXDisplay(); }

    void SetUp() override {
        if (!found_) GTEST_SKIP() << "needs Sway with XWayland (run under scripts/with-sway --xwayland)";
        logindBus_ = busFrom("DBUS_SYSTEM_BUS_ADDRESS", "fake-logind");
        ASSERT_TRUE(logindBus_.isConnected()) << "run under scripts/with-session-bus";
        ASSERT_TRUE(logindBus_.registerService("org.freedesktop.login1"));
        ASSERT_TRUE(logindBus_.registerVirtualObject("/org/freedesktop/login1", &logind_, QDBusConnection::SubPath));
        choice_ = chooseScreenBackend(platform::thisSession(), platform::screenBackends());
        ASSERT_TRUE(choice_.backend && choice_.backend->name == "wlroots");
        probe_ = wayland::openScreen();
        fixture_.settings->values["interval"] = interval;
        fixture_.settings->values["capturesOnAppSwitch"] = false;
        // Every screen is kept unless something keeps it out.
        fixture_.settings->values["skipsUnchangedScreens"] = false;
    }

    void TearDown() override {
        fixture_.release();
        session_.reset();
        if (!logindBus_.isConnected()) return;
        logindBus_.unregisterObject("/org/freedesktop/login1");
        logindBus_.unregisterService("org.freedesktop.login1");
        QDBusConnection::disconnectFromBus("fake-logind");
    }

    AppModel& start() {
        session_ = SessionSignals::onDefaultBuses();
        const auto* session = session_.get();
        EXPECT_TRUE(spinUntil([session] { return session->isReady(); }));
        ModelServices services = fixture_.services();
        services.screen = choice_.backend->openScreen();
        services.session = platform::lockStateFor(choice_.backend, session_);
        services.sleepDelay = session_;
        services.workspace = session_->workspace();
        services.distributed = session_->distributed();
        services.recognizer = std::make_shared<TesseractRecognizer>();
        return fixture_.start(std::move(services));
    }

    void captureOnce() {
        fixture_.advance(interval);
        ASSERT_TRUE(spinUntil([&] {
            fixture_.settle();
            return !fixture_.model().isCapturing();
        }));
    }

    // The application in front once `matches` holds of the front window (D-Bus calls are
    // answered meanwhile: this process plays logind).
    std::string frontOnce(const std::function<bool(const ScreenWindow&)>& matches) {
        std::optional<ScreenWindow> front;
        EXPECT_TRUE(spinUntil([&] { return (front = probe_->frontWindow()) && matches(*front); }));
        return front ? front->app.id : std::string();
    }

    std::vector<Memory> rows() { return fixture_.model().store()->fetch("", std::nullopt, std::nullopt, 1000, true); }

    static inline bool found_ = false;
    ModelFixture fixture_;
    FakeLogind logind_;
    QDBusConnection logindBus_{"none"};
    ScreenChoice choice_;
    std::unique_ptr<ScreenSource> probe_;
    std::shared_ptr<SessionSignals> session_;
    Clients clients_;
};

TEST_F(XwaylandPrompt, NoScreenshotIsKeptWhileGnuPGsPromptTakesAPassphrase) {
    clients_.start({"foot", "--log-level=error", "--title", "notes", "sh", "-c", "echo a terminal on Wayland; sleep 600"},
                   {"LC_ALL=C.UTF-8"});
    const std::string foot = frontOnce([](const ScreenWindow& w) { return w.title == "notes"; });
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    const std::size_t before = rows().size();
    ASSERT_EQ(before, 1u) << model.status().toStdString();

    // Asked for a passphrase over its pipe, as gpg-agent asks it.
    PipedProgram prompt({"pinentry-gtk-2"});
    ASSERT_EQ(prompt.readLine(), "OK Pleased to meet you");
    ASSERT_TRUE(prompt.send("SETDESC Enter the passphrase to unlock the key"));
    ASSERT_EQ(prompt.readLine(), "OK");
    ASSERT_TRUE(prompt.send("GETPIN"));
    frontOnce([](const ScreenWindow& w) { return w.app.isAnyOf({"pinentry-gtk-2"}); });
    const std::string passphrase = "secret7";
    for (const char key : passphrase) {
        ASSERT_EQ(std::system(("xdotool type --delay 30 '" + std::string(1, key) + "'").c_str()), 0);
        captureOnce();
        EXPECT_EQ(model.status(), AppModel::secureInputSkipped());
    }
    EXPECT_EQ(rows().size(), before) << "a screenshot of the prompt was kept";
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    EXPECT_EQ(prompt.readLine(), "D " + passphrase) << "the keys went elsewhere than the prompt";

    // The prompt gone, the terminal is recorded again, and a terminal on XWayland too.
    swaymsg("[title=\"^notes$\"] focus");
    frontOnce([](const ScreenWindow& w) { return w.title == "notes"; });
    captureOnce();
    ASSERT_EQ(rows().size(), before + 1) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, foot);
    clients_.start({"xterm", "-T", "x11 notes", "-e", "sh", "-c", "echo a terminal on XWayland; sleep 600"});
    const std::string xterm = frontOnce([](const ScreenWindow& w) { return w.title == "x11 notes"; });
    captureOnce();
    ASSERT_EQ(rows().size(), before + 2) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, xterm);
    EXPECT_TRUE(model.isRecording());
}

}  // namespace
}  // namespace quillory::xwayland_prompt
