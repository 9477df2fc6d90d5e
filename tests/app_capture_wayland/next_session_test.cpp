// Two sessions in a row in one home, each with a session bus and an accessibility bus of its
// own, as two logins give them. In the first Quillory records and quits; in the second a Qt 6
// window opens before Quillory starts, and Qt joins the accessibility bus only when the
// desktop's support is on as it starts. While Quillory opens at login it leaves the support on
// for the next session, and so records that window; otherwise it gives it back, and the window
// is skipped until it is reopened. The screen is the launcher's headless Sway.
#include "app_capture_wayland/capture_on_wayland.h"
#include "support/login_bus.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include <filesystem>
#include <memory>
#include <optional>

namespace quillory {
namespace {

using namespace quillory::testing;

// The environment of a login whose home keeps its settings in `config`.
QProcessEnvironment loginEnvironment(const std::filesystem::path& config) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config.string()));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    return environment;
}

// A login's session bus, whose services keep their settings in `config`.
class Login : public LoginBus {
public:
    explicit Login(const std::filesystem::path& config) : LoginBus(loginEnvironment(config)) {}

    std::optional<bool> supportIsOn() const { return launcherProperty(bus(), "IsEnabled"); }
    QString accessibilityBus() const {
        const QDBusMessage reply = bus().call(launcherCall(QStringLiteral("org.a11y.Bus"), "GetAddress"));
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().at(0).toString() : QString();
    }
};

class NextSession : public CaptureOnWayland {
protected:
    // The model of one login: the desktop's accessibility support on `login`'s bus, with its
    // marker in the login's `config`, and the applications asked over its accessibility bus; the
    // screen is Sway's or the fake one.
    AppModel& quilloryOpens(const Login& login, const std::filesystem::path& config, bool opensAtLogin, bool realScreen) {
        fixture_.loginItems->current =
            opensAtLogin ? LoginItemBackend::Status::enabled : LoginItemBackend::Status::notRegistered;
        ModelServices services = fixture_.services();
        if (realScreen) services.screen = choice_.backend->openScreen();
        services.passwordFields =
            std::make_shared<accessibility::AccessiblePasswordFields>(std::make_shared<accessibility::AccessibilityBus>());
        auto support =
            std::make_shared<accessibility::StatusAccessibility>(login.bus(), config / "Quillory" / "accessibility-turned-on");
        support->giveBackLeftover();
        services.desktopAccessibility = support;
        AppModel& model = fixture_.start(std::move(services));
        model.finishedLaunching(opensAtLogin);
        return model;
    }
};

TEST_F(NextSession, ItsApplicationsOpenedBeforeQuilloryAreRecordedWhileQuilloryOpensAtLogin) {
    for (const bool opensAtLogin : {true, false}) {
        SCOPED_TRACE(opensAtLogin ? "opens at login" : "does not open at login");
        const std::filesystem::path config = fixture_.folder.path() / (opensAtLogin ? "config-kept" : "config");
        {
            // The first login: off as a desktop without a screen reader starts, then recording.
            Login first(config);
            ASSERT_EQ(first.supportIsOn(), false);
            AppModel& model = quilloryOpens(first, config, opensAtLogin, false);
            model.toggleRecording();
            ASSERT_TRUE(spinUntil([&] { return first.supportIsOn() == true; }));
            fixture_.release();  // Quillory quits
            EXPECT_EQ(first.supportIsOn(), opensAtLogin);
            ASSERT_TRUE(spinUntil([&] { return storedToolkitAccessibility(loginEnvironment(config)) == opensAtLogin; })) << "kept for the next login";
        }

        Login next(config);
        EXPECT_EQ(next.supportIsOn(), opensAtLogin) << "as the next session's applications start";
        FieldWindow::Options options;
        options.alwaysOn = false;
        options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        options.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), next.address());
        options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config.string()));
        FieldWindow window(FieldWindow::Toolkit::qt, options);
        ASSERT_TRUE(window.ready());
        ASSERT_TRUE(window.focus(QStringLiteral("plain")));

        // The accessibility bus this process asks.
        const ScopedEnvironment bus("AT_SPI_BUS_ADDRESS", next.accessibilityBus().toStdString());
        AppModel& model = quilloryOpens(next, config, opensAtLogin, true);
        const std::size_t before = rows().size();
        model.toggleRecording();
        for (int capture = 0; capture < 3; ++capture) captureOnce();
        std::size_t kept = 0;
        for (const Memory& memory : rows()) kept += memory.bundleID == "password_window";
        if (opensAtLogin) {
            EXPECT_GE(kept, 1u) << model.status().toStdString();
        } else {
            EXPECT_EQ(rows().size(), before) << "skipped until it is reopened";
            EXPECT_TRUE(model.status().startsWith(QStringLiteral("Skipped"))) << model.status().toStdString();
        }
        fixture_.release();
        setLauncherProperty(next.bus(), "IsEnabled", false);
    }
}

}  // namespace
}  // namespace quillory
