// The password guard end to end on a wlroots desktop that names no window's process (Wayfire,
// Hyprland and labwc give none; here Sway read through the protocols alone): the model over that
// screen, the accessibility bus of the launcher with the desktop's support off until recording
// turns it on, and a real Qt sign-in window on Qt's Wayland plugin. foot stands for a terminal,
// which never shows itself on the bus. The recording loop runs on the fake clock.
#include "app/model/app_model.h"
#include "core/capture/screen_backend.h"
#include "platform/accessibility/accessibility_bus.h"
#include "platform/accessibility/accessible_password_fields.h"
#include "platform/accessibility/desktop_accessibility.h"
#include "platform/screen_backends.h"
#include "platform/session/session_signals.h"
#include "platform/wayland/wayland_screen.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"
#include "support/fake_logind.h"
#include "support/password_window/field_window.h"
#include "wayland/sway_clients.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quillory {
namespace {
// Apart from the names of the area's other files, which a unity build puts beside these.
namespace password_guard {

using namespace quillory::testing;
using namespace std::chrono_literals;

constexpr int interval = 5;

bool serving(const std::function<bool()>& condition, std::chrono::milliseconds within = 30s) {
    return eventually(
        [&condition] {
            QCoreApplication::processEvents();
            return condition();
        },
        within);
}

class PasswordGuardOnWayland : public ::testing::Test {
protected:
    static void SetUpTestSuite() { waylandFound_ = pinWaylandDisplay(); }

    void SetUp() override {
        if (!waylandFound_) GTEST_SKIP() << "needs a Wayland compositor (run under scripts/with-sway)";
        logindBus_ = busFrom("DBUS_SYSTEM_BUS_ADDRESS", "fake-logind");
        ASSERT_TRUE(logindBus_.isConnected()) << "run under scripts/with-session-bus";
        ASSERT_TRUE(logindBus_.registerService("org.freedesktop.login1"));
        ASSERT_TRUE(logindBus_.registerVirtualObject("/org/freedesktop/login1", &logind_, QDBusConnection::SubPath));
        choice_ = chooseScreenBackend(platform::thisSession(), platform::screenBackends());
        ASSERT_TRUE(choice_.backend && choice_.backend->name == "wlroots");
        fixture_.settings->values["interval"] = interval;
        fixture_.settings->values["capturesOnAppSwitch"] = false;
        fixture_.settings->values["skipsUnchangedScreens"] = false;
        std::ofstream(ledger_) << "ledger beside the sign-in window\n";
    }

    void TearDown() override {
        fixture_.release();
        if (!logindBus_.isConnected()) return;
        logindBus_.unregisterObject("/org/freedesktop/login1");
        logindBus_.unregisterService("org.freedesktop.login1");
        QDBusConnection::disconnectFromBus("fake-logind");
    }

    // The model over a screen that names no window's process, asking the applications over the
    // accessibility bus and turning the desktop's support on while it records, as the program does.
    AppModel& start() {
        session_ = SessionSignals::onDefaultBuses();
        const auto* session = session_.get();
        EXPECT_TRUE(spinUntil([session] { return session->isReady(); }));
        ModelServices services = fixture_.services();
        services.screen = wayland::openScreen(alteredSway());
        services.session = platform::lockStateFor(choice_.backend, session_);
        services.sleepDelay = session_;
        services.workspace = session_->workspace();
        services.distributed = session_->distributed();
        services.recognizer = std::make_shared<TesseractRecognizer>();
        services.passwordFields =
            std::make_shared<accessibility::AccessiblePasswordFields>(std::make_shared<accessibility::AccessibilityBus>());
        services.desktopAccessibility = std::make_shared<accessibility::StatusAccessibility>(
            QDBusConnection::sessionBus(), fixture_.folder.path() / "accessibility-turned-on");
        return fixture_.start(std::move(services));
    }

    void captureOnce() {
        fixture_.advance(interval);
        ASSERT_TRUE(serving([&] {
            fixture_.settle();
            return !fixture_.model().isCapturing();
        }));
    }

    // The front window, as the screen without the compositor's views names it.
    std::optional<ScreenWindow> front() { return probe_->frontWindow(); }

    std::size_t kept() { return fixture_.model().store()->fetch("", std::nullopt, std::nullopt, 1000, true).size(); }

    static inline bool waylandFound_ = false;
    ModelFixture fixture_;
    FakeLogind logind_;
    QDBusConnection logindBus_{"none"};
    ScreenChoice choice_;
    std::unique_ptr<ScreenSource> probe_ = wayland::openScreen(alteredSway());
    std::shared_ptr<SessionSignals> session_;
    Clients clients_;
    std::filesystem::path ledger_ = fixture_.folder.path() / "ledger.txt";
};

FieldWindow::Options qtOnWayland() {
    FieldWindow::Options options;
    options.alwaysOn = false;
    options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return options;
}

// The sign-in window's password field has the focus before Quillory starts, and in another run
// as it starts (the window opens just after recording turned the desktop's support on, so it
// joins the bus, but set its focus before anyone listened). Neither is kept; the terminal
// brought to the front after is recorded.
TEST_F(PasswordGuardOnWayland, AWindowThatNamesNoProcessOpenedBeforeRecordingOrAsItBeginsIsNeverKept) {
    for (const bool openedBefore : {true, false}) {
        SCOPED_TRACE(openedBefore ? "opened before recording" : "opened as recording begins");
        std::optional<FieldWindow> window;
        if (openedBefore) {
            window.emplace(FieldWindow::Toolkit::qt, qtOnWayland());
            ASSERT_TRUE(window->ready() && window->focus("password"));
        }
        AppModel& model = start();
        model.toggleRecording();
        if (!openedBefore) {
            window.emplace(FieldWindow::Toolkit::qt, qtOnWayland());
            ASSERT_TRUE(window->ready() && window->focus("password"));
        }
        ASSERT_TRUE(serving([&] {
            const auto shown = front();
            return shown && shown->app.isAnyOf({"password_window"});
        }));
        ASSERT_EQ(front()->app.pid, 0) << "the screen names the window's process";
        const std::size_t before = kept();
        for (int capture = 0; capture < 3; ++capture) {
            captureOnce();
            EXPECT_TRUE(model.status() == AppModel::secureInputSkipped() || model.status().contains("password field") ||
                        model.status().contains("keyboard focus"))
                << model.status().toStdString();
        }
        EXPECT_EQ(kept(), before) << "a screenshot of the focused password field was kept";

        clients_.start({"foot", "--log-level=error", "--title", "ledger.txt", "tail", "-f", ledger_.string()},
                       {"LC_ALL=C.UTF-8"});
        ASSERT_TRUE(serving([&] {
            const auto windows = probe_->windows();
            return std::any_of(windows.begin(), windows.end(), [](const ScreenWindow& w) { return w.title == "ledger.txt"; });
        }));
        swaymsg("[app_id=\"^foot$\"] focus");
        ASSERT_TRUE(serving([&] {
            const auto shown = front();
            return shown && shown->title == "ledger.txt";
        }));
        for (int capture = 0; capture < 5 && kept() == before; ++capture) captureOnce();
        EXPECT_EQ(kept(), before + 1) << "the terminal was not recorded: " << model.status().toStdString();
        model.toggleRecording();
        clients_.stopLast();
        ASSERT_TRUE(serving([&] {
            const auto shown = front();
            return !shown || shown->title != "ledger.txt";
        }));
        window.reset();
        fixture_.release();
        session_.reset();
    }
}

}  // namespace password_guard
}  // namespace
}  // namespace quillory
