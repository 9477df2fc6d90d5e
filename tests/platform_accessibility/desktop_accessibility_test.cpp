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
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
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

// A login of the program's own, opening Quillory at login: a home in a marker folder, a session
// bus whose launcher keeps the desktop's setting where this process reads it, the support off,
// and Quillory's autostart entry.
struct OpeningAtLogin {
    OpeningAtLogin() : environment(homeIn(folder)) {
        if (!login.ready()) return;
        setSupport(false, login.bus());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), login.address());
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        const ScopedEnvironment config("XDG_CONFIG_HOME", environment.value(QStringLiteral("XDG_CONFIG_HOME")).toStdString());
        quillory::XdgAutostart item(QUILLORY_PROGRAM);
        item.registerItem();
        entry = item.file().value();
        ready = item.status() == quillory::LoginItemBackend::Status::enabled;
    }
    ~OpeningAtLogin() {
        if (ready) setSupport(false, login.bus());
    }

    // The running program keeps the support on, and answers a second start from its event loop:
    // its start-up, which read the entry with opening at login on, is behind it.
    bool keptWhileItRuns() const {
        if (!spinUntil([&] { return supportIsOn(login.bus()) == true && folder.marked(); })) return false;
        QProcess again;
        again.setProcessChannelMode(QProcess::ForwardedChannels);
        again.setProcessEnvironment(environment);
        again.start(QStringLiteral(QUILLORY_PROGRAM), QStringList{});
        return spinUntil([&] { return again.state() == QProcess::NotRunning; }) && again.exitCode() == 0;
    }
    // Once the program has ended: the support, its marker and the desktop's setting are left
    // on when kept, else given back.
    void expectKept(bool kept) const {
        EXPECT_EQ(supportIsOn(login.bus()), kept);
        EXPECT_EQ(folder.marked(), kept);
        EXPECT_TRUE(spinUntil([&] { return storedToolkitAccessibility() == kept; })) << "the desktop's setting";
    }

    MarkerFolder folder;
    LoginBus login;
    QProcessEnvironment environment;
    std::filesystem::path entry;
    bool ready = false;
};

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
        OpeningAtLogin at;
        ASSERT_TRUE(at.ready);
        QProcess quillory;
        quillory.setProcessChannelMode(QProcess::ForwardedChannels);
        quillory.setProcessEnvironment(at.environment);
        quillory.start(QStringLiteral(QUILLORY_PROGRAM), QStringList{});
        ASSERT_TRUE(at.keptWhileItRuns());

        c.turnOff(at.entry);
        ::kill(static_cast<pid_t>(quillory.processId()), c.quit);
        ASSERT_TRUE(spinUntil([&] { return quillory.state() == QProcess::NotRunning; }));
        EXPECT_EQ(quillory.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(quillory.exitCode(), 0);
        at.expectKept(c.kept);
    }
}

// The give-back of a process that ends at once runs on another thread while the switch's own
// thread is held (here: waiting for that thread), and gives back only what this run turned on
// and nothing keeps.
TEST_F(DesktopAccessibilitySupport, TheGiveBackAtOnceWorksWhileTheSwitchsThreadIsHeld) {
    struct Case {
        const char* name;
        bool foundOn;
        bool kept;
        bool givenBack;
    };
    const Case cases[] = {
        {"turned on by this run", false, false, true},
        {"kept between sessions", false, true, false},
        {"found on", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkerFolder folder;
        setSupport(c.foundOn);
        StatusAccessibility support(QDBusConnection::sessionBus(), folder.marker());
        support.turnOn();
        settle();
        ASSERT_EQ(supportIsOn(), true);
        int asked = 0;
        const std::function<void()> giveBack = support.givingBackAtOnce([&] {
            ++asked;
            return c.kept;
        });
        std::thread([&] { giveBack(); }).join();
        EXPECT_EQ(supportIsOn(), !c.givenBack);
        EXPECT_EQ(folder.marked(), !c.givenBack && !c.foundOn);
        EXPECT_EQ(asked, c.foundOn ? 0 : 1) << "the desktop is asked only when something is owed";
        support.giveBack();
        settle();
        setSupport(false);
    }
}

// The program started as a child of this process alone (no QProcess waits for it), its
// standard error kept in a file, so that its thread of events can be held still through ptrace.
class HeldProgram {
public:
    HeldProgram(const QProcessEnvironment& environment, const std::filesystem::path& errors) {
        std::vector<std::string> variables;
        for (const QString& entry : environment.toStringList()) variables.push_back(entry.toStdString());
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string program = QUILLORY_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~HeldProgram() {
        if (pid_ <= 0 || status_) return;
        ::kill(pid_, SIGKILL);
        ended();
    }
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;

    pid_t pid() const { return pid_; }
    // Stops the program's main thread, the one that runs its event loop, and it alone: the
    // program's other threads run on.
    bool holdEventLoop() {
        if (::ptrace(PTRACE_SEIZE, pid_, nullptr, nullptr) != 0) return false;
        if (::ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) != 0) return false;
        int status = 0;
        return ::waitpid(pid_, &status, __WALL) == pid_ && WIFSTOPPED(status);
    }
    // The wait status once the program has ended (its held thread stays held until then); none
    // when it has not ended in a minute.
    std::optional<int> ended() {
        for (int round = 0; round < 3000 && !status_; ++round) {
            int status = 0;
            const pid_t got = ::waitpid(pid_, &status, __WALL | WNOHANG);
            if (got == pid_ && (WIFEXITED(status) || WIFSIGNALED(status))) {
                status_ = status;
            } else {
                ::usleep(20000);
            }
        }
        return status_;
    }

private:
    pid_t pid_ = 0;
    std::optional<int> status_;
};

// A quit that the program's event loop does not take in time (a busy machine, a call that
// does not return) ends it at once from a thread of its own: that end gives the support back
// too, asking the desktop then whether Quillory still opens at login.
TEST_F(DesktopAccessibilitySupport, AQuitHeldUpPastItsTimeStillGivesItBack) {
    for (const bool opensAtLogin : {false, true}) {
        SCOPED_TRACE(opensAtLogin ? "still opens at login" : "opening at login turned off outside Quillory");
        OpeningAtLogin at;
        ASSERT_TRUE(at.ready);
        const std::filesystem::path errors = at.folder.folder() / "errors";
        HeldProgram quillory(at.environment, errors);
        ASSERT_GT(quillory.pid(), 0);
        ASSERT_TRUE(at.keptWhileItRuns());

        if (!opensAtLogin) std::filesystem::remove(at.entry);
        ASSERT_TRUE(quillory.holdEventLoop());
        ::kill(quillory.pid(), SIGTERM);
        const std::optional<int> status = quillory.ended();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
        std::stringstream said;
        said << std::ifstream(errors).rdbuf();
        EXPECT_NE(said.str().find("the quit was held up"), std::string::npos) << said.str();
        at.expectKept(opensAtLogin);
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
