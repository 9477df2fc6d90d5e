// The desktop's accessibility support turned on and given back through the launcher of the
// private accessibility bus, whose support starts off as on a desktop without a screen reader.
// Another party (a screen reader, the desktop's settings) sets it over a connection of its own.
#include "platform/accessibility/desktop_accessibility.h"
#include "platform/xdg/xdg_autostart.h"

#include "manual_timers.h"
#include "support/event_loop.h"
#include "support/login_bus.h"
#include "support/scratch.h"
#include "support_changes.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <signal.h>
#include <unistd.h>

using namespace quillory::accessibility;
using quillory::testing::ensureCoreApplication;
using quillory::testing::launcherProperty;
using quillory::testing::LoginBus;
using quillory::testing::setLauncherProperty;
using quillory::testing::storedToolkitAccessibility;
using quillory::testing::ManualTimers;
using quillory::testing::ScopedEnvironment;
using quillory::testing::spinUntil;
using quillory::testing::SupportChanges;

namespace {

QDBusConnection anotherParty() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("another party"));
}

std::optional<bool> property(const char* name, const QDBusConnection& bus = QDBusConnection::sessionBus()) {
    return launcherProperty(bus, name);
}

std::optional<bool> supportIsOn(const QDBusConnection& bus = QDBusConnection::sessionBus()) {
    return property("IsEnabled", bus);
}

void setProperty(const char* name, bool on, const QDBusConnection& bus = anotherParty()) {
    setLauncherProperty(bus, name, on);
}

void setSupport(bool on, const QDBusConnection& bus = anotherParty()) { setProperty("IsEnabled", on, bus); }

// Until what the switch asked of the launcher has been answered and handled, and the changes
// the launcher announced before have been heard: a round trip on the same connection comes
// back after every reply and signal sent before it.
void settle(const QDBusConnection& bus = QDBusConnection::sessionBus()) {
    for (int round = 0; round < 3; ++round) {
        supportIsOn(bus);
        QCoreApplication::processEvents();
    }
}

// A folder of its own for a test's marker, gone at the end.
class MarkerFolder {
public:
    MarkerFolder() { std::filesystem::remove_all(folder_); }
    ~MarkerFolder() { std::filesystem::remove_all(folder_); }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path marker() const { return folder_ / "Quillory" / "accessibility-turned-on"; }
    bool marked() const { return std::filesystem::exists(marker()); }

private:
    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("quillory-support-" + std::to_string(::getpid()));
};

class DesktopAccessibilitySupport : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApplication();
        ASSERT_TRUE(supportIsOn().has_value()) << "needs the accessibility bus's launcher (run under with-accessibility-bus)";
        setProperty("ScreenReaderEnabled", false);
        setSupport(false);
    }
    void TearDown() override {
        setProperty("ScreenReaderEnabled", false);
        setSupport(false);
    }
};

TEST_F(DesktopAccessibilitySupport, IsTurnedOnWhenOffAndGivenBackAsItWasFound) {
    for (const bool found : {false, true}) {
        SCOPED_TRACE(found ? "found on" : "found off");
        setSupport(found);
        StatusAccessibility support;
        support.turnOn();
        ASSERT_TRUE(spinUntil([] { return supportIsOn() == true; }));
        settle();
        support.giveBack();
        settle();
        EXPECT_EQ(supportIsOn(), found);
    }
}

TEST_F(DesktopAccessibilitySupport, IsGivenBackWhenTheSwitchGoesAndCanBeTurnedOnAgain) {
    auto support = std::make_unique<StatusAccessibility>();
    support->turnOn();
    ASSERT_TRUE(spinUntil([] { return supportIsOn() == true; }));
    support->giveBack();
    support->turnOn();
    settle();
    EXPECT_EQ(supportIsOn(), true) << "on again for the next recording";

    support.reset();
    EXPECT_EQ(supportIsOn(), false) << "given back when Quillory quits while recording";
}

TEST_F(DesktopAccessibilitySupport, StaysOnWhileRecordingWhenAnotherPartyTurnsItOff) {
    // Whatever it was found as, the other party's last word was "off", so off it goes at the end.
    for (const bool found : {false, true}) {
        SCOPED_TRACE(found ? "found on" : "found off");
        setSupport(found);
        MarkerFolder folder;
        StatusAccessibility support(QDBusConnection::sessionBus(), folder.marker());
        support.turnOn();
        ASSERT_TRUE(spinUntil([] { return supportIsOn() == true; }));
        settle();

        for (int time = 0; time < 2; ++time) {
            setSupport(false);
            EXPECT_TRUE(spinUntil([] { return supportIsOn() == true; })) << "turned on again";
            settle();
            EXPECT_TRUE(folder.marked());
        }

        support.giveBack();
        settle();
        EXPECT_EQ(supportIsOn(), false);
        EXPECT_FALSE(folder.marked());
    }
}

// While Quillory opens at login the support stays on when recording stops and when it quits,
// marked as its own: the next start takes it over while it still opens at login, and gives it
// back when it no longer does.
TEST_F(DesktopAccessibilitySupport, KeptBetweenSessionsItIsLeftOnAndTheNextStartTakesItOverOrGivesItBack) {
    struct Case {
        const char* name;
        bool records;
        bool nextKeeps;
    };
    const Case cases[] = {
        {"recorded, still kept", true, true},
        {"did not record, still kept", false, true},
        {"recorded, no longer kept", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkerFolder folder;
        {
            StatusAccessibility support(QDBusConnection::sessionBus(), folder.marker());
            support.keepBetweenSessions(true);
            ASSERT_TRUE(spinUntil([] { return supportIsOn() == true; })) << "on while nothing records";
            if (c.records) {
                support.turnOn();
                settle();
                support.giveBack();
                settle();
                EXPECT_EQ(supportIsOn(), true) << "left on when recording stops";
            }
        }
        EXPECT_EQ(supportIsOn(), true) << "left on when Quillory quits";
        EXPECT_TRUE(folder.marked());

        StatusAccessibility next(QDBusConnection::sessionBus(), folder.marker());
        next.giveBackLeftover();
        next.keepBetweenSessions(c.nextKeeps);
        settle();
        EXPECT_EQ(supportIsOn(), c.nextKeeps);
        EXPECT_EQ(folder.marked(), c.nextKeeps);
        if (!c.nextKeeps) continue;
        // Turning opening at login off gives back what the earlier run left.
        next.keepBetweenSessions(false);
        settle();
        EXPECT_EQ(supportIsOn(), false);
        EXPECT_FALSE(folder.marked());
    }
}

TEST_F(DesktopAccessibilitySupport, NoLongerKeptItIsGivenBackUnlessARecordingHoldsIt) {
    MarkerFolder folder;
    StatusAccessibility support(QDBusConnection::sessionBus(), folder.marker());
    support.keepBetweenSessions(true);
    ASSERT_TRUE(spinUntil([] { return supportIsOn() == true; }));
    settle();
    setSupport(false);
    EXPECT_TRUE(spinUntil([] { return supportIsOn() == true; })) << "turned on again while kept";
    settle();

    support.turnOn();
    support.keepBetweenSessions(false);
    settle();
    EXPECT_EQ(supportIsOn(), true) << "the recording holds it";
    support.giveBack();
    settle();
    EXPECT_EQ(supportIsOn(), false);
    EXPECT_FALSE(folder.marked());

    // Found on, it is not Quillory's to give back nor to mark.
    setSupport(true);
    support.keepBetweenSessions(true);
    settle();
    support.keepBetweenSessions(false);
    settle();
    EXPECT_EQ(supportIsOn(), true);
    EXPECT_FALSE(folder.marked());
}

// The latest timer started with `delay` that has neither fired nor been stopped.
std::shared_ptr<ManualTimers::Timer> pending(ManualTimers& timers, std::chrono::milliseconds delay) {
    for (auto timer = timers.started.rbegin(); timer != timers.started.rend(); ++timer) {
        if ((*timer)->delay == delay && !(*timer)->stopped) return *timer;
    }
    return nullptr;
}

TEST_F(DesktopAccessibilitySupport, APartyThatKeepsTurningItOffIsAnsweredAtOnceOnlyWhileItLeftItAlone) {
    using std::chrono::milliseconds;
    ManualTimers timers;
    StatusAccessibility support(QDBusConnection::sessionBus(), {}, timers.starter());
    support.turnOn();
    ASSERT_TRUE(spinUntil([] { return supportIsOn() == true; }));
    settle();

    setSupport(false);
    EXPECT_TRUE(spinUntil([] { return supportIsOn() == true; })) << "turned on again at once the first time";
    settle();
    // Then after a wait that doubles each time.
    for (const milliseconds wait : {milliseconds(1000), milliseconds(2000), milliseconds(4000)}) {
        setSupport(false);
        settle();
        EXPECT_EQ(supportIsOn(), false) << "not at once while the party keeps at it";
        const auto timer = pending(timers, wait);
        ASSERT_TRUE(timer) << wait.count();
        // Turned off again meanwhile: still one turn on, at the end of the wait.
        setSupport(false);
        settle();
        EXPECT_EQ(pending(timers, wait * 2), nullptr);
        timer->fire();
        EXPECT_TRUE(spinUntil([] { return supportIsOn() == true; }));
        settle();
    }
    // Left alone for a while, it is answered at once again.
    const auto calm = pending(timers, milliseconds(60000));
    ASSERT_TRUE(calm);
    calm->fire();
    setSupport(false);
    EXPECT_TRUE(spinUntil([] { return supportIsOn() == true; }));
    settle();

    support.giveBack();
    settle();
    EXPECT_EQ(supportIsOn(), false);
}

TEST_F(DesktopAccessibilitySupport, IsLeftOnForAScreenReaderThatStartedWhileRecording) {
    for (const bool quits : {false, true}) {
        SCOPED_TRACE(quits ? "quits" : "stops recording");
        MarkerFolder folder;
        auto support = std::make_unique<StatusAccessibility>(QDBusConnection::sessionBus(), folder.marker());
        support->turnOn();
        ASSERT_TRUE(spinUntil([] { return supportIsOn() == true; }));
        settle();

        setProperty("ScreenReaderEnabled", true);
        settle();
        if (quits) {
            support.reset();
        } else {
            support->giveBack();
            settle();
        }
        EXPECT_EQ(supportIsOn(), true);
        EXPECT_FALSE(folder.marked()) << "not Quillory's to give back at the next start either";
        setProperty("ScreenReaderEnabled", false);
        setSupport(false);
    }
}

TEST_F(DesktopAccessibilitySupport, IsTurnedOnForARecordingWhenFoundOffBesideAScreenReader) {
    // The launcher turns the support on with the screen reader, but another party may turn it
    // off again.
    setProperty("ScreenReaderEnabled", true);
    setSupport(false);
    ASSERT_EQ(supportIsOn(), false);
    StatusAccessibility support;
    support.turnOn();
    EXPECT_TRUE(spinUntil([] { return supportIsOn() == true; }));
    settle();
    support.giveBack();
    settle();
    EXPECT_EQ(supportIsOn(), false) << "as found";
}

TEST_F(DesktopAccessibilitySupport, ARunThatWasKilledHasItGivenBackByTheNextRecordingInstance) {
    enum class Next { waits, records, stopsWithoutRecording };
    // The next instance gives it back at once, or takes it over when it starts recording first;
    // a stop that ends no recording (a deletion of the history) does not get in the way.
    const std::pair<Next, const char*> cases[] = {
        {Next::waits, "does not record"},
        {Next::records, "records at once"},
        {Next::stopsWithoutRecording, "stops without recording"},
    };
    for (const auto& [then, name] : cases) {
        SCOPED_TRACE(name);
        MarkerFolder folder;
        {
            QProcess killed;
            killed.setProcessChannelMode(QProcess::ForwardedChannels);
            killed.start(QStringLiteral(QUILLORY_SWITCH_HOLDER), {QString::fromStdString(folder.marker().string())});
            ASSERT_TRUE(spinUntil([&] { return supportIsOn() == true && folder.marked(); }));
            killed.kill();
            killed.waitForFinished();
        }
        EXPECT_EQ(supportIsOn(), true);

        StatusAccessibility next(QDBusConnection::sessionBus(), folder.marker());
        settle();
        EXPECT_EQ(supportIsOn(), true) << "left alone until the instance that records says so";
        EXPECT_TRUE(folder.marked());

        next.giveBackLeftover();
        if (then == Next::records) {
            next.turnOn();
            settle();
            EXPECT_EQ(supportIsOn(), true);
            EXPECT_TRUE(folder.marked());
        }
        if (then != Next::waits) next.giveBack();
        settle();
        EXPECT_EQ(supportIsOn(), false);
        EXPECT_FALSE(folder.marked());

        // Found on by someone else, it stays on and leaves no marker.
        setSupport(true);
        next.turnOn();
        settle();
        next.giveBack();
        settle();
        EXPECT_EQ(supportIsOn(), true);
        EXPECT_FALSE(folder.marked());
        setSupport(false);
    }
}

// The program in a home of its own in `folder` (its marker of the support there too), on this
// session bus, without a display.
QProcessEnvironment homeIn(const MarkerFolder& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto made = [&folder](const char* name) {
        const std::filesystem::path path = folder.folder() / name;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return QString::fromStdString(path.string());
    };
    environment.insert(QStringLiteral("HOME"), made("home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), made("config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), made("data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), made("cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), made("runtime"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(folder.folder().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// `quillory --demo` builds the desktop's services beside the instance that records.
TEST_F(DesktopAccessibilitySupport, ADemoBesideARecordingLeavesTheSupportAndItsMarkerAlone) {
    MarkerFolder folder;
    StatusAccessibility recording(QDBusConnection::sessionBus(), folder.marker());
    recording.turnOn();
    ASSERT_TRUE(spinUntil([] { return supportIsOn() == true; }));
    settle();
    ASSERT_TRUE(folder.marked());
    // The recording turns it on again at once when it goes off: heard, not looked at.
    SupportChanges changes(anotherParty());
    ASSERT_TRUE(changes.listening());

    QProcess demo;
    demo.setProcessChannelMode(QProcess::ForwardedChannels);
    demo.setProcessEnvironment(homeIn(folder));
    const QString picture = QString::fromStdString((folder.folder() / "demo.png").string());
    demo.start(QStringLiteral(QUILLORY_PROGRAM),
               {QStringLiteral("--demo"), QStringLiteral("--snapshot"), picture, QStringLiteral("--snapshot-hold"),
                QStringLiteral("0")});
    ASSERT_TRUE(spinUntil([&] { return demo.state() == QProcess::NotRunning; }));
    EXPECT_EQ(demo.exitCode(), 0);
    ASSERT_TRUE(std::filesystem::exists(picture.toStdString())) << "the demo ran";

    settle(anotherParty());
    EXPECT_EQ(changes.turnedOff, 0);
    EXPECT_EQ(supportIsOn(), true);
    EXPECT_TRUE(folder.marked());
    recording.giveBack();
    settle();
    EXPECT_EQ(supportIsOn(), false);
}

// Opening at login, Quillory leaves the support on when it quits, for the next session. Turned
// off outside Quillory while it runs (the entry removed, hidden or switched off, as a desktop's
// startup-applications tool or the owner does), the support is given back as it quits, and the
// desktop's setting with it.
TEST_F(DesktopAccessibilitySupport, OpeningAtLoginTurnedOffOutsideQuilloryHasItGivenBackAtQuit) {
    const auto replace = [](const std::filesystem::path& entry, const std::string& from, const std::string& to) {
        std::stringstream text;
        text << std::ifstream(entry).rdbuf();
        std::string changed = text.str();
        const auto at = changed.find(from);
        ASSERT_NE(at, std::string::npos) << changed;
        changed.replace(at, from.size(), to);
        std::ofstream(entry, std::ios::trunc) << changed;
    };
    const std::string enabled = "X-GNOME-Autostart-enabled=true\n";
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> turnOff;
        // How Quillory is quit: as the owner quits it (an ordinary quit), or as a log-out does.
        int quit;
        bool kept;
    };
    const Case cases[] = {
        {"still opens at login", [](const std::filesystem::path&) {}, SIGTERM, true},
        {"the entry removed", [](const std::filesystem::path& entry) { std::filesystem::remove(entry); }, SIGINT, false},
        {"the entry hidden",
         [&](const std::filesystem::path& entry) { replace(entry, enabled, enabled + "Hidden=true\n"); }, SIGTERM, false},
        {"the entry switched off",
         [&](const std::filesystem::path& entry) { replace(entry, enabled, "X-GNOME-Autostart-enabled=false\n"); },
         SIGINT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkerFolder folder;
        // A login of its own, whose launcher keeps the desktop's setting where this process reads it.
        LoginBus login;
        ASSERT_TRUE(login.ready());
        setSupport(false, login.bus());
        QProcessEnvironment environment = homeIn(folder);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), login.address());
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        std::filesystem::path entry;
        {
            const ScopedEnvironment config("XDG_CONFIG_HOME", environment.value(QStringLiteral("XDG_CONFIG_HOME")).toStdString());
            quillory::XdgAutostart item(QUILLORY_PROGRAM);
            item.registerItem();
            ASSERT_EQ(item.status(), quillory::LoginItemBackend::Status::enabled);
            entry = item.file().value();
        }

        QProcess quillory;
        quillory.setProcessChannelMode(QProcess::ForwardedChannels);
        quillory.setProcessEnvironment(environment);
        quillory.start(QStringLiteral(QUILLORY_PROGRAM), QStringList{});
        ASSERT_TRUE(spinUntil([&] { return supportIsOn(login.bus()) == true && folder.marked(); })) << "kept while it runs";
        // Opened again, it shows its window from its event loop, its start-up behind it: the
        // entry was read with opening at login still on.
        QProcess again;
        again.setProcessChannelMode(QProcess::ForwardedChannels);
        again.setProcessEnvironment(environment);
        again.start(QStringLiteral(QUILLORY_PROGRAM), QStringList{});
        ASSERT_TRUE(spinUntil([&] { return again.state() == QProcess::NotRunning; }));
        ASSERT_EQ(again.exitCode(), 0) << "the running Quillory did not answer";

        c.turnOff(entry);
        ::kill(static_cast<pid_t>(quillory.processId()), c.quit);
        ASSERT_TRUE(spinUntil([&] { return quillory.state() == QProcess::NotRunning; }));
        EXPECT_EQ(quillory.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(quillory.exitCode(), 0);
        EXPECT_EQ(supportIsOn(login.bus()), c.kept);
        EXPECT_EQ(folder.marked(), c.kept);
        EXPECT_TRUE(spinUntil([&] { return storedToolkitAccessibility() == c.kept; })) << "the desktop's setting";
        setSupport(false, login.bus());
    }
}

// A session bus of its own, with the accessibility bus's launcher, that the test can end as a
// log-out does, and whose launcher it can hold still so that it answers nothing.
class EndingSessionBus {
public:
    EndingSessionBus() = default;
    ~EndingSessionBus() { end(); }
    EndingSessionBus(const EndingSessionBus&) = delete;
    EndingSessionBus& operator=(const EndingSessionBus&) = delete;

    bool ready() const { return login_.ready(); }
    const QDBusConnection& bus() const { return login_.bus(); }
    bool holdLauncher() {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("GetConnectionUnixProcessID"));
        ask << QStringLiteral("org.a11y.Bus");
        const QDBusMessage reply = bus().call(ask);
        if (reply.type() != QDBusMessage::ReplyMessage) return false;
        launcher_ = static_cast<pid_t>(reply.arguments().at(0).toUInt());
        return launcher_ > 0 && ::kill(launcher_, SIGSTOP) == 0;
    }
    // Ends the launcher and the accessibility bus it started, as a crash would: a call waiting
    // for it fails at once, and the next call to its name starts another.
    bool killLauncher() {
        if (launcher_ <= 0 && !holdLauncher()) return false;
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(launcher_));
        const QStringList started = children.open(QIODevice::ReadOnly)
                                        ? QString::fromLatin1(children.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                        : QStringList();
        const bool killed = ::kill(launcher_, SIGKILL) == 0;
        for (const QString& child : started) ::kill(child.toInt(), SIGKILL);
        launcher_ = 0;
        return killed;
    }
    void end() {
        login_.end();
        // Let go, it finds its bus gone and ends.
        if (launcher_ > 0) ::kill(std::exchange(launcher_, 0), SIGCONT);
    }

private:
    LoginBus login_;
    pid_t launcher_ = 0;
};

// A recording's switch over `session`'s bus, with the support on because of it (when the
// launcher answered in time).
std::unique_ptr<StatusAccessibility> turnedOnOver(const EndingSessionBus& session, const MarkerFolder& folder) {
    // Its launcher starts as the desktop's setting is, which the last one left on.
    setSupport(false, session.bus());
    auto support = std::make_unique<StatusAccessibility>(session.bus(), folder.marker());
    support->turnOn();
    spinUntil([&] { return supportIsOn(session.bus()) == true; });
    settle(session.bus());
    return support;
}

// The launcher keeps the support in the desktop's settings store: the next session's launcher,
// in the same home, starts with what the last one left, and so do the applications that the
// next session opens before Quillory.
TEST_F(DesktopAccessibilitySupport, TheNextSessionStartsWithTheSupportOnOnlyWhileItIsKept) {
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "not kept");
        MarkerFolder folder;
        {
            EndingSessionBus first;
            ASSERT_TRUE(first.ready());
            setSupport(false, first.bus());
            auto support = std::make_unique<StatusAccessibility>(first.bus(), folder.marker());
            support->keepBetweenSessions(kept);
            support->turnOn();
            ASSERT_TRUE(spinUntil([&] { return supportIsOn(first.bus()) == true; }));
            settle(first.bus());
            support.reset();
            ASSERT_EQ(supportIsOn(first.bus()), kept);
            ASSERT_TRUE(spinUntil([&] { return storedToolkitAccessibility() == kept; })) << "stored before the log-out";
        }
        EndingSessionBus next;
        ASSERT_TRUE(next.ready());
        EXPECT_EQ(supportIsOn(next.bus()), kept);
        EXPECT_EQ(folder.marked(), kept);
        setSupport(false, next.bus());
    }
}

TEST_F(DesktopAccessibilitySupport, AGiveBackThatDoesNotReachTheLauncherKeepsTheMarkerForTheNextStart) {
    struct Case {
        const char* name;
        bool quits;
        // The give-back is sent while the launcher answers nothing, and then the bus goes; or
        // only once the bus has gone.
        bool sentBeforeTheBusGoes;
    };
    const Case cases[] = {
        {"stops recording as the bus goes", false, true},
        {"stops recording after the bus went", false, false},
        {"quits while the launcher does not answer", true, true},
        {"quits after the bus went", true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MarkerFolder folder;
        EndingSessionBus session;
        ASSERT_TRUE(session.ready());
        auto support = turnedOnOver(session, folder);
        ASSERT_EQ(supportIsOn(session.bus()), true);
        ASSERT_TRUE(folder.marked());

        if (test.sentBeforeTheBusGoes) {
            ASSERT_TRUE(session.holdLauncher());
            if (test.quits) support.reset();
            else support->giveBack();
        }
        session.end();
        ASSERT_TRUE(spinUntil([&] { return !session.bus().isConnected(); }));
        if (!test.sentBeforeTheBusGoes) {
            if (test.quits) support.reset();
            else support->giveBack();
        }
        // The failed call's answer comes as an event of its own.
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        EXPECT_TRUE(folder.marked());
    }
}

// A give-back that failed is owed until a screen reader needs the support on: then neither the
// quit nor the next start turns it off.
TEST_F(DesktopAccessibilitySupport, AGiveBackThatFailedIsNotOwedOnceAScreenReaderStarted) {
    MarkerFolder folder;
    EndingSessionBus session;
    ASSERT_TRUE(session.ready());
    auto support = turnedOnOver(session, folder);
    ASSERT_EQ(supportIsOn(session.bus()), true);

    ASSERT_TRUE(session.holdLauncher());
    support->giveBack();
    QCoreApplication::processEvents();
    ASSERT_TRUE(session.killLauncher());
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    ASSERT_TRUE(folder.marked()) << "the failed give-back is owed";

    // Another launcher starts at the next call to its name, and a screen reader with it.
    ASSERT_TRUE(spinUntil([&] {
        setProperty("ScreenReaderEnabled", true, session.bus());
        return property("ScreenReaderEnabled", session.bus()) == true;
    }));
    ASSERT_TRUE(spinUntil([&] { return supportIsOn(session.bus()) == true; }));
    EXPECT_TRUE(spinUntil([&] { return !folder.marked(); })) << "not Quillory's to give back any more";
    support.reset();
    EXPECT_EQ(supportIsOn(session.bus()), true) << "turned off under the screen reader";
}

}  // namespace
