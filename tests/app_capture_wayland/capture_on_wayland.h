// The fixture of the capture step end to end in a Wayland session: the model with the screen
// backend the session chooses (wlroots, in the launcher's headless Sway), the lock state as that
// backend knows it on private buses where the test plays logind, Tesseract and a real library,
// optionally asking the applications over the accessibility bus as the program does. foot shows
// a ledger the tests write to, as the terminal that is recorded. The recording loop runs on the
// fake clock; the screen is real, so the tests wait (bounded) for what foot draws.
#pragma once

#include "app/model/app_model.h"
#include "core/capture/screen_backend.h"
#include "core/capture/screen_fingerprint.h"
#include "core/imaging/text_recognizer.h"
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
#include <QImage>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory::testing {

using namespace std::chrono_literals;

// What logind says of this process's session.
struct Logind {
    bool hasSession = true;
    bool lockedHint = false;
};

// The window of `appId` titled `title` (any title when empty), as `screen` lists it now.
inline std::optional<ScreenWindow> windowOf(ScreenSource& screen, const std::string& appId, const std::string& title = {}) {
    for (auto& window : screen.windows())
        if (window.app.isAnyOf({appId}) && (title.empty() || window.title == title)) return window;
    return std::nullopt;
}

inline std::optional<ScreenWindow> windowTitled(ScreenSource& screen, const std::string& title) {
    for (auto& window : screen.windows())
        if (window.title == title) return window;
    return std::nullopt;
}

// The tests' Qt sign-in window on Qt's Wayland plugin, left to join the bus as Qt does.
inline FieldWindow::Options qtOnWayland() {
    FieldWindow::Options options;
    options.alwaysOn = false;
    options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return options;
}

class CaptureOnWayland : public ::testing::Test {
protected:
    // Seconds between the captures of the recording loop, on the fake clock.
    static constexpr int interval = 5;

    // Before the fixture gives the process a runtime folder of its own.
    static void SetUpTestSuite() { waylandFound_ = pinWaylandDisplay(); }

    void SetUp() override {
        if (!waylandFound_) GTEST_SKIP() << "needs a Wayland compositor (run under scripts/with-sway)";
        logindBus_ = busFrom("DBUS_SYSTEM_BUS_ADDRESS", "fake-logind");
        ASSERT_TRUE(logindBus_.isConnected()) << "run under scripts/with-session-bus";
        ASSERT_TRUE(logindBus_.registerService("org.freedesktop.login1"));
        ASSERT_TRUE(logindBus_.registerVirtualObject("/org/freedesktop/login1", &logind_, QDBusConnection::SubPath));

        // The backend the application would choose in this session.
        choice_ = chooseScreenBackend(platform::thisSession(), platform::screenBackends());
        ASSERT_TRUE(choice_.backend) << "no backend serves this Sway session";
        ASSERT_EQ(choice_.backend->name, "wlroots");
        probe_ = wayland::openScreen();
        ASSERT_FALSE(probe_->unavailableReason()) << *probe_->unavailableReason();

        fixture_.settings->values["interval"] = interval;
        fixture_.settings->values["capturesOnAppSwitch"] = false;
        fixture_.settings->values["retentionDays"] = 0;
        // The default exclusions stay: KeePassXC is among them.
    }

    void TearDown() override {
        fixture_.release();
        session_.reset();
        if (!logindBus_.isConnected()) return;
        logindBus_.unregisterObject("/org/freedesktop/login1");
        logindBus_.unregisterService("org.freedesktop.login1");
        QDBusConnection::disconnectFromBus("fake-logind");
    }

    // The model over the chosen backend's screen (or `screen`), the session layer and the lock
    // state the backend knows, with logind saying `says`.
    AppModel& start(Logind says = {}, std::shared_ptr<ScreenSource> screen = {}) {
        logind_.answersByPid = says.hasSession;
        logind_.lockedHint = says.lockedHint;
        session_ = SessionSignals::onDefaultBuses();
        const auto* session = session_.get();
        EXPECT_TRUE(spinUntil([session] { return session->isReady(); }));
        ModelServices services = fixture_.services();
        services.screen = screen ? std::move(screen) : choice_.backend->openScreen();
        services.session = platform::lockStateFor(choice_.backend, session_);
        services.sleepDelay = session_;
        services.workspace = session_->workspace();
        services.distributed = session_->distributed();
        services.recognizer = std::make_shared<TesseractRecognizer>();
        if (askTheApplications_) {
            services.passwordFields =
                std::make_shared<accessibility::AccessiblePasswordFields>(std::make_shared<accessibility::AccessibilityBus>());
            services.desktopAccessibility = std::make_shared<accessibility::StatusAccessibility>(
                QDBusConnection::sessionBus(), fixture_.folder.path() / "accessibility-turned-on");
        }
        return fixture_.start(std::move(services));
    }

    // The model asks the applications over the accessibility bus, as the program does, and turns
    // the desktop's support on while it records, instead of fakes of both.
    void askTheApplications() { askTheApplications_ = true; }

    // One capture of the loop, run to its end.
    void captureOnce() {
        fixture_.advance(interval);
        ASSERT_TRUE(spinUntil([&] {
            fixture_.settle();
            return !fixture_.model().isCapturing();
        }));
    }

    // A password field of the front application that the session cannot tell apart keeps every
    // capture out; then the terminal brought to the front is recorded. The library held
    // `before` screenshots as recording began.
    void neverKeptThenTheTerminal(AppModel& model, const std::string& appId, std::size_t before = 0) {
        for (int capture = 0; capture < 3; ++capture) {
            const auto front = probe_->frontWindow();
            ASSERT_TRUE(front && front->app.isAnyOf({appId}))
                << "the application is not in front: " << (front ? front->app.id : std::string());
            captureOnce();
            // Skipped for the password field, or because the application cannot tell yet.
            EXPECT_TRUE(model.status() == AppModel::secureInputSkipped() || model.status().contains("password field") ||
                        model.status().contains("keyboard focus"))
                << model.status().toStdString();
        }
        EXPECT_EQ(rows().size(), before) << "a screenshot of the focused password field was kept";
        write("ledger after the password");
        showLedger();
        // A terminal that a busy machine keeps from answering in time is rightly skipped: it is
        // asked again, for as long as that is all that holds it back.
        const auto unanswered = [&] { return model.status().contains("did not answer in time"); };
        for (int capture = 0; rows().size() == before && (capture < 5 || (capture < 30 && unanswered())); ++capture) {
            captureOnce();
        }
        ASSERT_EQ(rows().size(), before + 1) << model.status().toStdString();
        EXPECT_EQ(rows().front().bundleID, "foot");
    }

    // foot with readable black text on white, showing the last lines of the ledger as they are
    // appended; on screen and in front.
    ScreenWindow showLedger() {
        clients_.start({"foot", "--log-level=error", "--title", "ledger.txt", "-o", "colors.background=ffffff", "-o",
                        "colors.foreground=000000", "-f", "DejaVu Sans Mono:size=14", "tail", "-n", "8", "-f",
                        ledger_.string()},
                       // foot needs a UTF-8 locale, and the tests' own may not be installed.
                       {"LC_ALL=C.UTF-8"});
        std::optional<ScreenWindow> foot;
        EXPECT_TRUE(spinUntil([&] { return (foot = windowOf(*probe_, "foot", "ledger.txt")).has_value(); }));
        if (!foot) throw std::runtime_error("foot did not appear");
        focusLedger();
        return *foot;
    }

    void focusLedger() {
        swaymsg("[app_id=\"^foot$\"] focus");
        EXPECT_TRUE(spinUntil([&] {
            const auto front = probe_->frontWindow();
            return front && front->title == "ledger.txt";
        }));
    }

    void write(const std::string& line) { std::ofstream(ledger_, std::ios::app) << line << '\n'; }

    // Moves the window that Sway's `criteria` pick to `workspace` (1 is the one in sight), waits
    // until `find` sees it shown there or gone from sight and the terminal took the room left
    // (Sway places a window once it drew at its new size), and brings the terminal to the front.
    void moveTo(const std::string& criteria, int workspace, const std::function<std::optional<ScreenWindow>()>& find) {
        swaymsg(criteria + " move container to workspace " + std::to_string(workspace));
        const bool inSight = workspace == 1;
        ASSERT_TRUE(spinUntil([&] {
            const auto terminal = windowOf(*probe_, "foot", "ledger.txt");
            return find().has_value() == inSight && terminal && (terminal->frame.width < 1920) == inSight;
        }));
        focusLedger();
    }

    std::optional<Fingerprint> fingerprintNow() {
        return ScreenFingerprint::make(probe_->screenshot(probe_->displays().at(0)).image.view(), 192);
    }

    // The screen once it stood still for a quarter of a second: the terminal drew all it had to
    // (after a window beside it came or went, say).
    std::optional<Fingerprint> stillScreen() {
        auto last = fingerprintNow();
        int still = 0;
        // Looked at every 50 ms, answering D-Bus calls meanwhile (this process plays logind).
        EXPECT_TRUE(eventually(
            [&] {
                QCoreApplication::processEvents();
                const auto now = fingerprintNow();
                still = ScreenFingerprint::moved(last, now, 2) == 0 ? still + 1 : 0;
                last = now;
                return still >= 5;
            },
            30s))
            << "the screen does not stand still";
        return last;
    }

    // Writes a line and waits until the screen shows it.
    void writeAndWait(const std::string& line) {
        const auto before = stillScreen();
        write(line);
        ASSERT_TRUE(spinUntil([&] { return ScreenFingerprint::moved(before, fingerprintNow(), 2) > 0; }))
            << "foot did not show: " << line;
        stillScreen();
    }

    std::vector<Memory> rows() { return fixture_.rows(); }
    QImage picture(const Memory& memory) { return fixture_.picture(memory); }

    static inline bool waylandFound_ = false;
    bool askTheApplications_ = false;
    ModelFixture fixture_;
    FakeLogind logind_;
    QDBusConnection logindBus_{"none"};
    ScreenChoice choice_;
    std::unique_ptr<ScreenSource> probe_;
    std::shared_ptr<SessionSignals> session_;
    Clients clients_;
    std::filesystem::path ledger_ = fixture_.folder.path() / "ledger.txt";
};

// The same in a compositor that runs XWayland, DISPLAY naming its display as the compositor
// gives it to its programs. Every screen is kept unless something keeps it out.
class CaptureOnXwayland : public CaptureOnWayland {
protected:
    static void SetUpTestSuite() {
        CaptureOnWayland::SetUpTestSuite();
        xFound_ = pinXDisplay();
    }

    void SetUp() override {
        if (!xFound_) GTEST_SKIP() << "needs Sway with XWayland (run under scripts/with-sway --xwayland)";
        CaptureOnWayland::SetUp();
        fixture_.settings->values["skipsUnchangedScreens"] = false;
    }

    static inline bool xFound_ = false;
};

}  // namespace quillory::testing
