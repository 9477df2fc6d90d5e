/*
 * Tests that SessionSignals turns logind signals on the system bus, and screen-saver and
 * display-configuration signals on the session bus, into inactivity and return events that an
 * InactivityMonitor delivers. The fixture claims the logind, screen-saver and
 * display-configuration names on its own connections, serving fake objects for logind and both
 * screen savers. Each test then builds a SessionSignals on the default buses and waits until it
 * reports ready. The outcome helper sends one message followed by a known sentinel, and spins the
 * main loop until the sentinel's event arrives, so the events heard in between belong to that
 * message. Later tests cover the state read at start, rejection of signals from senders that do
 * not own the name, and the sleep-delay inhibitor.
 */
#include "platform/session/session_signals.h"

#include "core/capture/inactivity_monitor.h"
#include "core/capture/sleep_delay.h"

#include "support/event_loop.h"
#include "support/fake_logind.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QThread>

#include <cstdlib>
#include <functional>

using namespace quillory;
using quillory::testing::busFrom;
using quillory::testing::ensureCoreApplication;
using quillory::testing::FakeLogind;
using quillory::testing::logindSessionPath;
using quillory::testing::spinUntil;

namespace {

// The path the fake logind gives for this process's session; tests compare sessionPath() with it
// and send session signals on it.
const QString sessionPath = logindSessionPath;
const QString sessionInterface = "org.freedesktop.login1.Session";
const QString properties = "org.freedesktop.DBus.Properties";

// A screen saver that answers GetActive.
class FakeSaver : public QDBusVirtualObject {
public:
    // The value returned to GetActive. The state test sets it before building a source, to check
    // that the saver's state is read at start.
    bool active = false;
    // Every incoming call is answered: GetActive gets the active flag and any other member gets an
    // UnknownMethod error. Returning true marks each message as handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == "GetActive") connection.send(message.createReply(active));
        else connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "no"));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

// Event names in the order a monitor delivered them, plus whether any callback ran on a thread
// other than the application's.
struct Heard {
    std::vector<std::string> names;
    bool offMainThread = false;
};

// Both callbacks append to heard, which the lambda captures by reference, so heard must outlive
// the returned monitor; tests declare their Heard before the monitor for that reason.
std::unique_ptr<InactivityMonitor> monitorFor(SessionSignals& source, Heard& heard) {
    auto note = [&heard](std::string_view name) {
        heard.names.emplace_back(name);
        // The flag is or-ed in, so one off-thread delivery stays recorded even if every later one
        // is on the main thread.
        heard.offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    };
    return std::make_unique<InactivityMonitor>(
        source.workspace(), source.distributed(), [note](InactivityEvent e) { note(e.name()); },
        [note](ReturnEvent e) { note(e.name()); });
}

QDBusMessage signal(const QString& path, const QString& interface, const QString& member, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
    message.setArguments(arguments);
    return message;
}

// The three PropertiesChanged arguments: the interface, the changed values and an empty list of
// invalidated properties.
QVariantList changed(const QString& interface, const QVariantMap& values) {
    return {interface, values, QStringList()};
}

// Event names as strings, so they can be compared with what Heard collects.
std::string sleepName() { return std::string(InactivityEvent(InactivityEvent::sleep).name()); }
std::string lockedName() { return std::string(InactivityEvent(InactivityEvent::screenLocked).name()); }

class SessionSignalsTest : public ::testing::Test {
protected:
    // Every name is claimed before any SessionSignals exists, so a new source finds owners for
    // them. SubPath lets FakeLogind answer for session objects below /org/freedesktop/login1 as
    // well.
    void SetUp() override {
        ensureCoreApplication();
        logind_ = busFrom("DBUS_SYSTEM_BUS_ADDRESS", "fake-logind");
        ASSERT_TRUE(logind_.isConnected()) << "run under scripts/with-session-bus";
        ASSERT_TRUE(logind_.registerService("org.freedesktop.login1"));
        ASSERT_TRUE(logind_.registerVirtualObject("/org/freedesktop/login1", &fakeLogind_, QDBusConnection::SubPath));
        saver_ = busFrom("DBUS_SESSION_BUS_ADDRESS", "fake-saver");
        ASSERT_TRUE(saver_.isConnected());
        for (const char* name : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.gnome.Mutter.DisplayConfig"}) {
            ASSERT_TRUE(saver_.registerService(name)) << name;
        }
        ASSERT_TRUE(saver_.registerVirtualObject("/org/freedesktop/ScreenSaver", &freedesktopSaver_));
        ASSERT_TRUE(saver_.registerVirtualObject("/org/gnome/ScreenSaver", &gnomeSaver_));
    }

    // Undoes SetUp in reverse, so the next test can claim the same names again on fresh
    // connections named fake-logind and fake-saver.
    void TearDown() override {
        saver_.unregisterObject("/org/freedesktop/ScreenSaver");
        saver_.unregisterObject("/org/gnome/ScreenSaver");
        logind_.unregisterObject("/org/freedesktop/login1");
        logind_.unregisterService("org.freedesktop.login1");
        QDBusConnection::disconnectFromBus("fake-logind");
        QDBusConnection::disconnectFromBus("fake-saver");
    }

    // Each call makes a new source. If readiness never comes, the failure is recorded but the
    // source is still returned.
    std::unique_ptr<SessionSignals> readySignals(SessionSignals::Options options = {}) {
        auto source = SessionSignals::onDefaultBuses(options);
        EXPECT_TRUE(spinUntil([&] { return source->isReady(); }));
        return source;
    }

    // Sends the message, then a sentinel from the same sender that maps to a known event
    // and changes no state (sleep on the system bus, displays on on the session bus),
    // and runs the main loop until the sentinel is heard: whatever the message caused has
    // arrived by then, in order. `expected` tells how often the sentinel's event comes
    // before it, so that the message's own events are not taken for the sentinel.
    std::vector<std::string> outcome(QDBusConnection& sender, const QDBusMessage& message, Heard& heard,
                                     const std::vector<std::string>& expected) {
        // Cleared first, so the returned list holds only what this message caused.
        heard.names.clear();
        // The sender's connection name picks the bus. Logind's connection gets
        // PrepareForSleep(true) as the sentinel, and the saver's connection gets PowerSaveMode 0
        // from the display-configuration path.
        const bool system = sender.name() == "fake-logind";
        sender.send(message);
        sender.send(system ? signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true})
                           : signal("/org/gnome/Mutter/DisplayConfig", properties, "PropertiesChanged",
                                    changed("org.gnome.Mutter.DisplayConfig", {{"PowerSaveMode", 0}})));
        const std::string sentinel = system ? sleepName() : std::string(ReturnEvent(ReturnEvent::screensWake).name());
        // Example: "screen saver off" expects {unlocked, screensWake}, so before is 1 and the loop
        // waits until screensWake has been heard twice. The second one is the sentinel.
        const auto before = std::count(expected.begin(), expected.end(), sentinel);
        EXPECT_TRUE(spinUntil([&] { return std::count(heard.names.begin(), heard.names.end(), sentinel) > before; }));
        std::vector<std::string> names = heard.names;
        // Only the trailing sentinel is dropped; a sentinel-type event caused by the message
        // itself stays in the result.
        if (!names.empty() && names.back() == sentinel) names.pop_back();
        return names;
    }

    FakeLogind fakeLogind_;
    FakeSaver freedesktopSaver_, gnomeSaver_;
    // Placeholder connections under the name "none" until SetUp assigns the real ones.
    QDBusConnection logind_{"none"};
    QDBusConnection saver_{"none"};
};

}  // namespace

// All cases share one source and monitor and run in order, so state carries over; for example,
// "session unlocked" follows "session locked".
TEST_F(SessionSignalsTest, EachSignalBecomesItsEvent) {
    const auto source = readySignals();
    EXPECT_EQ(source->sessionPath(), sessionPath);
    Heard heard;
    const auto monitor = monitorFor(*source, heard);

    const std::string sleep = sleepName(), locked = lockedName();
    const std::string resigned(InactivityEvent(InactivityEvent::sessionResigned).name());
    const std::string wake(ReturnEvent(ReturnEvent::wake).name());
    const std::string active(ReturnEvent(ReturnEvent::sessionActive).name());
    const std::string unlocked(ReturnEvent(ReturnEvent::screenUnlocked).name());
    const std::string screensWake(ReturnEvent(ReturnEvent::screensWake).name());
    const QString manager = "org.freedesktop.login1.Manager";
    const QString mutter = "org.gnome.Mutter.DisplayConfig";

    struct Case {
        const char* what;
        QDBusConnection* sender;
        QDBusMessage message;
        std::vector<std::string> events;
    };
    // Cases with empty lists check what is ignored: another property, another session's path,
    // Active on another interface, and PowerSaveMode 3.
    const Case cases[] = {
        {"going to sleep", &logind_, signal("/org/freedesktop/login1", manager, "PrepareForSleep", {true}), {sleep}},
        {"back from sleep", &logind_, signal("/org/freedesktop/login1", manager, "PrepareForSleep", {false}), {wake}},
        {"session locked", &logind_, signal(sessionPath, sessionInterface, "Lock", {}), {locked}},
        {"session unlocked", &logind_, signal(sessionPath, sessionInterface, "Unlock", {}), {unlocked}},
        {"locked hint set", &logind_, signal(sessionPath, properties, "PropertiesChanged", changed(sessionInterface, {{"LockedHint", true}})), {locked}},
        {"locked hint cleared", &logind_, signal(sessionPath, properties, "PropertiesChanged", changed(sessionInterface, {{"LockedHint", false}})), {unlocked}},
        {"session inactive", &logind_, signal(sessionPath, properties, "PropertiesChanged", changed(sessionInterface, {{"Active", false}})), {resigned}},
        {"session active again", &logind_, signal(sessionPath, properties, "PropertiesChanged", changed(sessionInterface, {{"IdleHint", false}, {"Active", true}})), {active}},
        {"another property", &logind_, signal(sessionPath, properties, "PropertiesChanged", changed(sessionInterface, {{"IdleHint", true}})), {}},
        {"another session locked", &logind_, signal("/org/freedesktop/login1/session/_33", sessionInterface, "Lock", {}), {}},
        {"another interface's Active", &logind_, signal(sessionPath, properties, "PropertiesChanged", changed("org.freedesktop.login1.User", {{"Active", false}})), {}},
        {"screen saver on", &saver_, signal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true}), {locked}},
        {"screen saver off", &saver_, signal("/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {false}), {unlocked, screensWake}},
        {"GNOME's screen saver on", &saver_, signal("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", {true}), {locked}},
        {"GNOME's screen saver off", &saver_, signal("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", {false}), {unlocked, screensWake}},
        {"displays off", &saver_, signal("/org/gnome/Mutter/DisplayConfig", properties, "PropertiesChanged", changed(mutter, {{"PowerSaveMode", 3}})), {}},
        {"displays on", &saver_, signal("/org/gnome/Mutter/DisplayConfig", properties, "PropertiesChanged", changed(mutter, {{"PowerSaveMode", 0}})), {screensWake}},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(*c.sender, c.message, heard, c.events), c.events) << c.what;
    // The flag covers every callback from all the cases above.
    EXPECT_FALSE(heard.offMainThread) << "callbacks run on the main loop";
}

// The impostor connection does not own org.freedesktop.login1, so its wake and unlock signals must
// be dropped even though the path and interface match.
TEST_F(SessionSignalsTest, OnlyTheOwnerOfTheNameIsHeard) {
    const auto source = readySignals();
    Heard heard;
    const auto monitor = monitorFor(*source, heard);
    QDBusConnection impostor = busFrom("DBUS_SYSTEM_BUS_ADDRESS", "impostor");
    impostor.send(signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {false}));
    impostor.send(signal(sessionPath, sessionInterface, "Unlock", {}));
    // A round trip through the bus: the daemon has routed both source before it answers.
    impostor.interface()->isServiceRegistered("org.freedesktop.login1");
    const std::vector<std::string> locked{lockedName()};
    // Only Lock is expected. Had the impostor been heard, wake and unlocked would come before it.
    EXPECT_EQ(outcome(logind_, signal(sessionPath, sessionInterface, "Lock", {}), heard, locked), locked);
    QDBusConnection::disconnectFromBus("impostor");
}

// With the pid lookup refused by the fake, the session has to be found from XDG_SESSION_ID.
TEST_F(SessionSignalsTest, FindsTheSessionByItsIdWhenThePidIsUnknown) {
    fakeLogind_.answersByPid = false;
    qputenv("XDG_SESSION_ID", "7");
    const auto source = readySignals();
    // Unset as soon as the source is ready, so the variable cannot leak into later tests. The
    // lookup must therefore finish before isReady() turns true.
    qunsetenv("XDG_SESSION_ID");
    EXPECT_EQ(source->sessionPath(), "/org/freedesktop/login1/session/_37");
    Heard heard;
    const auto monitor = monitorFor(*source, heard);
    const std::vector<std::string> locked{lockedName()};
    EXPECT_EQ(outcome(logind_, signal("/org/freedesktop/login1/session/_37", sessionInterface, "Lock", {}), heard, locked),
              locked);
}

// With the pid lookup refused, sessionPath() stays empty. A Lock on the usual session path then
// yields nothing, while the screen saver still reports unlock and screens waking.
TEST_F(SessionSignalsTest, WithoutASessionOnlySleepAndTheScreenSaverAreHeard) {
    fakeLogind_.answersByPid = false;
    const auto source = readySignals();
    EXPECT_TRUE(source->sessionPath().isEmpty());
    Heard heard;
    const auto monitor = monitorFor(*source, heard);
    // The sentinel is the sleep event, which no expectation counts, so the first sleep heard ends
    // the wait.
    EXPECT_EQ(outcome(logind_, signal(sessionPath, sessionInterface, "Lock", {}), heard, {}), std::vector<std::string>{});
    const std::vector<std::string> saverOff{std::string(ReturnEvent(ReturnEvent::screenUnlocked).name()),
                                            std::string(ReturnEvent(ReturnEvent::screensWake).name())};
    EXPECT_EQ(outcome(saver_, signal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {false}), heard, saverOff),
              saverOff);
}

TEST_F(SessionSignalsTest, NothingReachesAReleasedMonitor) {
    const auto source = readySignals();
    Heard released, kept;
    // The first monitor is destroyed at once, but its Heard stays alive, so a stray delivery would
    // be recorded rather than touch freed memory.
    monitorFor(*source, released).reset();
    const auto monitor = monitorFor(*source, kept);
    const std::vector<std::string> locked{lockedName()};
    EXPECT_EQ(outcome(logind_, signal(sessionPath, sessionInterface, "Lock", {}), kept, locked), locked);
    EXPECT_TRUE(released.names.empty());
}

// No fixture is used. One connection was never opened and the other points to a socket that does
// not exist, yet the source must still become ready, with no session and no events.
TEST(SessionSignals, NoBusMeansNoEvents) {
    ensureCoreApplication();
    SessionSignals source(QDBusConnection("never-connected"),
                           QDBusConnection::connectToBus("unix:path=/nonexistent/quillory-bus", "unreachable"));
    EXPECT_TRUE(spinUntil([&] { return source.isReady(); }));
    EXPECT_TRUE(source.sessionPath().isEmpty());
    Heard heard;
    const auto monitor = monitorFor(source, heard);
    // One pass of the event loop lets anything queued by subscribing arrive before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(heard.names.empty());
}

// One fresh source per case reads the state at start; the last source then shows the same state
// tracking signals.
TEST_F(SessionSignalsTest, TheStateIsReadAtStartAndKeptFromTheSignals) {
    struct Case {
        const char* what;
        bool lockedHint, active, gnomeSaverActive;
        bool screenLocked, sessionActive;
    };
    // From the cases: a LockedHint or an active GNOME saver each make screenLocked true, and
    // sessionActive follows Active.
    const Case cases[] = {
        {"unlocked and in front", false, true, false, false, true},
        {"locked", true, true, false, true, true},
        {"switched away from", false, false, false, false, false},
        {"a screen saver on", false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakeLogind_.lockedHint = c.lockedHint;
        fakeLogind_.active = c.active;
        gnomeSaver_.active = c.gnomeSaverActive;
        const auto source = readySignals();
        EXPECT_EQ(source->screenLocked(), c.screenLocked);
        EXPECT_EQ(source->sessionActive(), c.sessionActive);
    }
    // Restores the defaults, so the final source starts unlocked and in front.
    fakeLogind_.lockedHint = false;
    fakeLogind_.active = true;
    gnomeSaver_.active = false;
    const auto source = readySignals();
    Heard heard;
    const auto monitor = monitorFor(*source, heard);
    const std::string resigned(InactivityEvent(InactivityEvent::sessionResigned).name());
    // The result is ignored; outcome is used only to wait until the signal has been handled before
    // the state is read.
    outcome(logind_, signal(sessionPath, properties, "PropertiesChanged", changed(sessionInterface, {{"Active", false}})),
            heard, {resigned});
    EXPECT_FALSE(source->sessionActive());
    outcome(logind_, signal(sessionPath, sessionInterface, "Lock", {}), heard, {lockedName()});
    EXPECT_TRUE(source->screenLocked());
}

// A screen saver that stops while logind still says the session is locked has not unlocked
// it: recording must not resume behind the lock screen.
TEST_F(SessionSignalsTest, TheScreenUnlocksOnlyWhenEverySourceAgrees) {
    // Logind starts locked, so unlocking needs LockedHint cleared and every saver off.
    fakeLogind_.lockedHint = true;
    const auto source = readySignals();
    Heard heard;
    const auto monitor = monitorFor(*source, heard);
    const std::string locked = lockedName();
    const std::string unlocked(ReturnEvent(ReturnEvent::screenUnlocked).name());
    const std::string screensWake(ReturnEvent(ReturnEvent::screensWake).name());
    const QString saverPath = "/org/freedesktop/ScreenSaver", saver = "org.freedesktop.ScreenSaver";

    struct Step {
        const char* what;
        QDBusConnection* sender;
        QDBusMessage message;
        std::vector<std::string> events;
        bool screenLocked;
    };
    // Trace: a saver turning on reports locked. That saver turning off while LockedHint is set
    // only wakes the screens. The GNOME saver turning on reports locked again. Clearing LockedHint
    // while that saver is on reports nothing. The GNOME saver turning off finally reports unlocked
    // and screens waking.
    const Step steps[] = {
        {"screen saver on", &saver_, signal(saverPath, saver, "ActiveChanged", {true}), {locked}, true},
        {"screen saver off, logind still locked", &saver_, signal(saverPath, saver, "ActiveChanged", {false}),
         {screensWake}, true},
        {"GNOME's screen saver on", &saver_, signal("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", {true}),
         {locked}, true},
        {"logind unlocked, GNOME's saver still on", &logind_,
         signal(sessionPath, properties, "PropertiesChanged", changed(sessionInterface, {{"LockedHint", false}})), {}, true},
        {"GNOME's screen saver off", &saver_, signal("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", {false}),
         {unlocked, screensWake}, false},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(outcome(*step.sender, step.message, heard, step.events), step.events) << step.what;
        EXPECT_EQ(source->screenLocked(), step.screenLocked) << step.what;
    }
}

// Keeps the source as a member so that callbacks written in a test body can reach it through this.
class SleepDelayTest : public SessionSignalsTest {
protected:
    void announce(const char* member, bool going) {
        logind_.send(signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", member, {going}));
    }
    // Waits until at least count inhibitors exist and the source holds one, then requires exactly
    // count, so an extra inhibitor fails the check.
    bool inhibitorsTaken(std::size_t count) {
        return spinUntil([&] { return fakeLogind_.inhibitors.size() >= count && source_->held(); }) &&
               fakeLogind_.inhibitors.size() == count;
    }
    bool released(std::size_t index) {
        return spinUntil([&] { return FakeLogind::released(fakeLogind_.inhibitors.at(index)); });
    }

    std::unique_ptr<SessionSignals> source_;
};

// The application stops recording when it hears of the sleep, then lets the sleep go ahead;
// after waking the delay is held again.
TEST_F(SleepDelayTest, SleepWaitsUntilTheApplicationReleasesIt) {
    // Asks for the delay with an hour-long limit, so only the application's release lets sleep go
    // ahead here. Contrast the zero limit below.
    source_ = readySignals({true, std::chrono::hours(1)});
    ASSERT_TRUE(inhibitorsTaken(1));
    // The recorded Inhibit arguments: what is blocked, who asks, why, and the delay mode.
    EXPECT_EQ(fakeLogind_.inhibitors[0].arguments,
              (QStringList{"sleep:shutdown", "Quillory", "Stopping screen recording", "delay"}));
    // Releasing before any sleep is announced must change nothing.
    source_->release();
    EXPECT_TRUE(source_->held()) << "no sleep was announced: nothing to let go";

    int stopped = 0;
    // Acts as the application does: on sleep it checks that the delay is still held, then releases
    // it.
    InactivityMonitor monitor(source_->workspace(), source_->distributed(), [&](InactivityEvent event) {
        if (event != InactivityEvent::sleep) return;
        ++stopped;
        EXPECT_TRUE(source_->held()) << "the delay holds while the application stops";
        source_->release();
    });
    announce("PrepareForSleep", true);
    EXPECT_TRUE(released(0));
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(source_->held());

    // Waking takes a second, fresh inhibitor.
    announce("PrepareForSleep", false);
    EXPECT_TRUE(inhibitorsTaken(2));
}

TEST_F(SleepDelayTest, ADelayTheApplicationNeverReleasesLetsGoByItself) {
    // With a zero limit nothing calls release(); the source must let go of the delay itself once
    // sleep is announced.
    source_ = readySignals({true, std::chrono::milliseconds(0)});
    ASSERT_TRUE(inhibitorsTaken(1));
    announce("PrepareForSleep", true);
    EXPECT_TRUE(released(0));
    EXPECT_FALSE(source_->held());
}

// A power-off is announced on the workspace centre, so that the application can quit
// without asking; when it is called off the delay is held again.
TEST_F(SleepDelayTest, PowerOffIsAnnouncedAndWaitsLikeSleep) {
    source_ = readySignals({true, std::chrono::hours(1)});
    ASSERT_TRUE(inhibitorsTaken(1));
    int poweringOff = 0;
    // Counts willPowerOffNotification posts; the observer is removed at the end of the test.
    const auto token = source_->workspace()->addObserver(std::string(willPowerOffNotification),
                                                         [&](const std::string&) { ++poweringOff; });
    announce("PrepareForShutdown", true);
    ASSERT_TRUE(spinUntil([&] { return poweringOff == 1; }));
    // The announcement alone does not release the delay; it holds until release() is called.
    EXPECT_TRUE(source_->held());
    source_->release();
    EXPECT_TRUE(released(0));

    announce("PrepareForShutdown", false);
    EXPECT_TRUE(inhibitorsTaken(2));
    EXPECT_EQ(poweringOff, 1) << "calling it off announces nothing";
    source_->workspace()->removeObserver(token);
}

// Default options: sleep is still delivered, but no inhibitor is requested.
TEST_F(SleepDelayTest, WithoutAskingForItNoDelayIsTaken) {
    source_ = readySignals();
    Heard heard;
    const auto monitor = monitorFor(*source_, heard);
    const std::vector<std::string> sleep{sleepName()};
    EXPECT_EQ(outcome(logind_, signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {true}),
                      heard, sleep),
              sleep);
    EXPECT_TRUE(fakeLogind_.inhibitors.empty());
    EXPECT_FALSE(source_->held());
}
