// The program on an X display whose session has the desktop's accessibility support on a bus
// that hangs: the accessibility bus's launcher or its registry stops answering (stopped here
// with SIGSTOP, as a process stuck on a loaded machine is). Qt's accessibility bridge asks
// them in calls that block its thread for D-Bus's time-out; the system's quit still ends the
// program, and the support turned on while it runs does not hold its window.
#include "app_shell/program.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <csignal>
#include <sys/types.h>

namespace quillory {
namespace {

using testing::Home;
using testing::Program;
using testing::within;

const QString launcherName = QStringLiteral("org.a11y.Bus");
const QString launcherPath = QStringLiteral("/org/a11y/bus");
const QString registryName = QStringLiteral("org.a11y.atspi.Registry");

// A session bus of the test's own that starts the desktop's accessibility bus launcher on
// demand, as a desktop session does; the launcher's accessibility bus starts the registry.
// Whatever was stopped is let go at the end, and what the bus started ends with it.
class AccessibilitySession {
public:
    explicit AccessibilitySession(const Home& home) {
        // Only the launcher can be started on demand: nothing else of the desktop (a keyring,
        // the settings service) comes up behind the program's calls.
        const std::filesystem::path folder = home.path("tmp");
        std::filesystem::create_directories(folder / "services");
        std::filesystem::copy_file(std::filesystem::path("/usr/share/dbus-1/services") / (launcherName.toStdString() + ".service"),
                                   folder / "services" / (launcherName.toStdString() + ".service"));
        const std::filesystem::path config = folder / "session.conf";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
            << (folder / "bus").string() << "</listen><servicedir>" << (folder / "services").string()
            << "</servicedir><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        QProcessEnvironment environment = home.environment(false);
        // The launcher would otherwise name its bus on the display's root window, for every
        // later X client of the test run.
        environment.remove("DISPLAY");
        environment.insert("GSETTINGS_BACKEND", "memory");
        daemon_.setProcessEnvironment(environment);
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + QString::fromStdString(config.string()),
                                                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(Program::patience) || !daemon_.waitForReadyRead(Program::patience)) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        session_ = QDBusConnection::connectToBus(address_, QStringLiteral("stall-session"));
    }
    ~AccessibilitySession() {
        for (const pid_t pid : stopped_) ::kill(pid, SIGCONT);
        for (const pid_t pid : started_) ::kill(pid, SIGTERM);
        QDBusConnection::disconnectFromBus(QStringLiteral("stall-a11y"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stall-session"));
        daemon_.terminate();
        if (!daemon_.waitForFinished(Program::patience)) daemon_.kill();
    }

    QString address() const { return address_; }

    // Starts the launcher and the registry; false when they do not start.
    bool start() {
        if (!session_.isConnected()) return false;
        const QDBusMessage reply = session_.call(
            QDBusMessage::createMethodCall(launcherName, launcherPath, launcherName, QStringLiteral("GetAddress")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
        accessibility_ = QDBusConnection::connectToBus(reply.arguments().at(0).toString(), QStringLiteral("stall-a11y"));
        // Any call to the registry starts it.
        accessibility_.call(QDBusMessage::createMethodCall(registryName, QStringLiteral("/org/a11y/atspi/registry"),
                                                           QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        launcher_ = pidOf(session_, launcherName);
        registry_ = pidOf(accessibility_, registryName);
        for (const pid_t pid : {launcher_, registry_}) {
            if (pid > 0) started_.push_back(pid);
        }
        return launcher_ > 0 && registry_ > 0;
    }

    // The desktop's switch, as a screen reader or the recording sets it.
    void setEnabled(bool enabled) {
        QDBusMessage set = QDBusMessage::createMethodCall(launcherName, launcherPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(enabled));
        session_.call(set);
    }
    bool isEnabled() {
        QDBusMessage get = QDBusMessage::createMethodCall(launcherName, launcherPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
        const QDBusMessage reply = session_.call(get);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool();
    }

    void stopLauncher() { stop(launcher_); }
    void stopRegistry() { stop(registry_); }

    // Whether a process has connected to the accessibility bus.
    bool isOnAccessibilityBus(qint64 pid) {
        const QDBusReply<QStringList> names = accessibility_.interface()->registeredServiceNames();
        for (const QString& name : names.value()) {
            if (name.startsWith(':') && pidOf(accessibility_, name) == pid) return true;
        }
        return false;
    }

private:
    static pid_t pidOf(const QDBusConnection& bus, const QString& name) {
        const QDBusReply<uint> pid = bus.interface()->servicePid(name);
        return pid.isValid() ? static_cast<pid_t>(pid.value()) : 0;
    }
    void stop(pid_t pid) {
        ::kill(pid, SIGSTOP);
        stopped_.push_back(pid);
    }

    QProcess daemon_;
    QString address_;
    QDBusConnection session_{QString()};
    QDBusConnection accessibility_{QString()};
    pid_t launcher_ = 0;
    pid_t registry_ = 0;
    std::vector<pid_t> started_;
    std::vector<pid_t> stopped_;
};

Program startOn(const Home& home, const AccessibilitySession& session) {
    QProcessEnvironment environment = home.environment(false);
    environment.insert("DBUS_SESSION_BUS_ADDRESS", session.address());
    return Program(home, QStringLiteral(QUILLORY_PROGRAM), {}, environment);
}

TEST(AccessibilityStall, AQuitSignalEndsTheProgramWhileQtsBridgeWaitsOnTheBus) {
    struct Case {
        const char* what;
        int signal;
        std::function<void(AccessibilitySession&)> stall;
        // The program waits on the stalled bus once this holds.
        std::function<bool(const Home&, Program&, AccessibilitySession&)> waiting;
    };
    const auto registryHangs = [](AccessibilitySession& session) { session.stopRegistry(); };
    const auto onAccessibilityBus = [](const Home&, Program& quillory, AccessibilitySession& session) {
        return session.isOnAccessibilityBus(quillory.pid());
    };
    const Case cases[] = {
        {"SIGTERM, the launcher hangs: the bridge's start-up reads of the switch wait while the window is made",
         SIGTERM, [](AccessibilitySession& session) { session.stopLauncher(); },
         // Its quit signals are taken before the single-instance lock.
         [](const Home& home, Program&, AccessibilitySession&) {
             return std::filesystem::exists(home.path("runtime") / "quillory.lock");
         }},
        {"SIGTERM, the registry hangs: the bridge's registration waits in the event loop", SIGTERM, registryHangs,
         onAccessibilityBus},
        {"Ctrl+C in a terminal, the registry hangs", SIGINT, registryHangs, onAccessibilityBus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        AccessibilitySession session(home);
        ASSERT_TRUE(session.start()) << "the accessibility bus and its registry started";
        // On, as for a screen reader: Qt's bridge in the program starts with it.
        session.setEnabled(true);
        c.stall(session);

        Program quillory = startOn(home, session);
        ASSERT_TRUE(within([&] { return !quillory.isRunning() || c.waiting(home, quillory, session); }));
        ASSERT_TRUE(quillory.isRunning());
        quillory.signal(c.signal);
        EXPECT_TRUE(quillory.process().waitForFinished(Program::patience)) << "the program ended";
    }
}

// Recording turns the switch on while the program runs (so may a screen reader): Qt's bridge
// in the program does not start then, so the hung registry does not hold its window, and the
// quit is an orderly one.
TEST(AccessibilityStall, TheSwitchTurnedOnWhileTheProgramRunsLeavesItsWindowAnswering) {
    Home home;
    AccessibilitySession session(home);
    ASSERT_TRUE(session.start()) << "the accessibility bus and its registry started";
    session.stopRegistry();

    Program quillory = startOn(home, session);
    ASSERT_TRUE(quillory.answers());
    session.setEnabled(true);
    ASSERT_TRUE(session.isEnabled());
    EXPECT_TRUE(quillory.answers());
    EXPECT_TRUE(quillory.answers());
    quillory.signal(SIGTERM);
    EXPECT_EQ(quillory.exitCode(), 0);
}

}  // namespace
}  // namespace quillory
