// The lock state of a wlroots session: known only where logind has a session for this
// process or a screen saver runs, and unknown (nothing captured) otherwise.
#include "platform/wayland/lock_state.h"

#include "support/event_loop.h"
#include "support/fake_logind.h"

#include <gtest/gtest.h>

#include <QDBusVirtualObject>

using namespace quillory;
using quillory::testing::busFrom;
using quillory::testing::ensureCoreApplication;
using quillory::testing::FakeLogind;
using quillory::testing::logindSessionPath;
using quillory::testing::spinUntil;
using quillory::wayland::WaylandLockState;

namespace {

class FakeSaver : public QDBusVirtualObject {
public:
    bool active = false;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == "GetActive") connection.send(message.createReply(active));
        else connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "no"));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

class WaylandLockStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApplication();
        logind_ = busFrom("DBUS_SYSTEM_BUS_ADDRESS", "fake-logind");
        ASSERT_TRUE(logind_.isConnected()) << "run under scripts/with-session-bus";
        ASSERT_TRUE(logind_.registerService("org.freedesktop.login1"));
        ASSERT_TRUE(logind_.registerVirtualObject("/org/freedesktop/login1", &fakeLogind_, QDBusConnection::SubPath));
        saver_ = busFrom("DBUS_SESSION_BUS_ADDRESS", "fake-saver");
        ASSERT_TRUE(saver_.isConnected());
        ASSERT_TRUE(saver_.registerVirtualObject("/org/freedesktop/ScreenSaver", &fakeSaver_));
    }

    void TearDown() override {
        saver_.unregisterService("org.freedesktop.ScreenSaver");
        saver_.unregisterObject("/org/freedesktop/ScreenSaver");
        logind_.unregisterObject("/org/freedesktop/login1");
        logind_.unregisterService("org.freedesktop.login1");
        QDBusConnection::disconnectFromBus("fake-logind");
        QDBusConnection::disconnectFromBus("fake-saver");
    }

    void runSaver(bool running) {
        if (running) ASSERT_TRUE(saver_.registerService("org.freedesktop.ScreenSaver"));
        else ASSERT_TRUE(saver_.unregisterService("org.freedesktop.ScreenSaver"));
    }

    FakeLogind fakeLogind_;
    FakeSaver fakeSaver_;
    QDBusConnection logind_{"none"};
    QDBusConnection saver_{"none"};
};

TEST_F(WaylandLockStateTest, TheStateCountsOnlyWhereASourceCanTellIt) {
    struct Case {
        const char* what;
        bool logindSession, lockedHint, saverRunning, saverActive;
        LockState state;
    };
    const Case cases[] = {
        {"a logind session, unlocked", true, false, false, false, LockState::unlocked},
        {"a logind session, locked", true, true, false, false, LockState::locked},
        {"no session, a screen saver off", false, false, true, false, LockState::unlocked},
        {"no session, a screen saver on", false, false, true, true, LockState::locked},
        {"neither", false, false, false, false, LockState::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakeLogind_.answersByPid = c.logindSession;
        fakeLogind_.lockedHint = c.lockedHint;
        fakeSaver_.active = c.saverActive;
        if (c.saverRunning) runSaver(true);
        auto source = SessionSignals::onDefaultBuses();
        WaylandLockState state(*source, QDBusConnection::sessionBus());
        ASSERT_TRUE(spinUntil([&] { return source->isReady(); }));
        EXPECT_EQ(state.lockState(), c.state);
        EXPECT_EQ(state.known(), c.state != LockState::unknown);
        EXPECT_EQ(state.screenLocked(), c.state == LockState::locked);
        if (c.saverRunning) runSaver(false);
    }
}

TEST_F(WaylandLockStateTest, UntilTheSessionAnswersTheLockIsUnknown) {
    auto source = SessionSignals::onDefaultBuses();
    WaylandLockState state(*source, QDBusConnection::sessionBus());
    EXPECT_FALSE(source->screenLocked());  // the session layer's own default
    EXPECT_EQ(state.lockState(), LockState::unknown);
    ASSERT_TRUE(spinUntil([&] { return source->isReady(); }));
    EXPECT_EQ(state.lockState(), LockState::unlocked);
}

TEST_F(WaylandLockStateTest, AScreenSaverThatStopsLeavesTheStateUnknown) {
    fakeLogind_.answersByPid = false;
    runSaver(true);
    auto source = SessionSignals::onDefaultBuses();
    WaylandLockState state(*source, QDBusConnection::sessionBus());
    ASSERT_TRUE(spinUntil([&] { return source->isReady(); }));
    EXPECT_EQ(state.lockState(), LockState::unlocked);
    runSaver(false);
    EXPECT_TRUE(spinUntil([&] { return state.lockState() == LockState::unknown; }));
    runSaver(true);
    EXPECT_TRUE(spinUntil([&] { return state.lockState() == LockState::unlocked; }));
}

}  // namespace
