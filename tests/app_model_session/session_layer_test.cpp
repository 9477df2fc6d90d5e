// Recording over the real session layer and a logind played by the test: the sleep delay
// taken at start, let go once recording has stopped and taken again after waking, and a
// wake to a locked screen that waits for the unlock.
#include "platform/session/session_signals.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"
#include "support/fake_logind.h"

#include <gtest/gtest.h>

#include <QDBusMessage>

#include <chrono>
#include <memory>

namespace quillory {
namespace {

using testing::busFrom;
using testing::FakeLogind;
using testing::logindSessionPath;
using testing::ModelFixture;
using testing::spinUntil;

// Builds a D-Bus signal from the given path, interface, member and arguments, for the fake logind
// connection to send.
QDBusMessage logindSignal(const QString& path, const QString& interface, const QString& member,
                          const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
    message.setArguments(arguments);
    return message;
}

class RecordingOverTheSessionLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // A separate connection named "fake-logind" to the bus at DBUS_SYSTEM_BUS_ADDRESS plays
        // logind's side.
        logind_ = busFrom("DBUS_SYSTEM_BUS_ADDRESS", "fake-logind");
        ASSERT_TRUE(logind_.isConnected()) << "run under scripts/with-session-bus";
        ASSERT_TRUE(logind_.registerService("org.freedesktop.login1"));
        // SubPath lets the fake answer for paths below /org/freedesktop/login1 as well, such as
        // the session path.
        ASSERT_TRUE(logind_.registerVirtualObject("/org/freedesktop/login1", &fakeLogind_, QDBusConnection::SubPath));

        // No safety release within the test: only the model lets a sleep go.
        session_ = SessionSignals::onDefaultBuses({true, std::chrono::hours(1)});
        // Readiness with the delay held, and exactly one inhibitor, show that the sleep delay was
        // taken at start.
        ASSERT_TRUE(spinUntil([&] { return session_->isReady() && session_->held(); }));
        ASSERT_EQ(fakeLogind_.inhibitors.size(), 1u);

        ModelServices services = fixture_.services();
        // The model gets the session layer's services in place of the fixture's own, so it reacts
        // to the fake logind.
        services.workspace = session_->workspace();
        services.distributed = session_->distributed();
        services.session = session_;
        services.sleepDelay = session_;
        model_ = std::make_unique<AppModel>(services);
        fixture_.settle(*model_);
    }

    void TearDown() override {
        // The model goes first, then the session layer, and only then does the fake logind leave
        // the bus.
        model_.reset();
        session_.reset();
        logind_.unregisterObject("/org/freedesktop/login1");
        logind_.unregisterService("org.freedesktop.login1");
        QDBusConnection::disconnectFromBus("fake-logind");
    }

    void prepareForSleep(bool going) {
        // A true argument announces the coming sleep and a false one announces the wake.
        logind_.send(logindSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", {going}));
    }
    void setLockedHint(bool locked) {
        // LockedHint arrives as a property change on the session path, and the wait lasts until
        // the layer reports the new lock state.
        logind_.send(logindSignal(logindSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  {"org.freedesktop.login1.Session", QVariantMap{{"LockedHint", locked}}, QStringList()}));
        ASSERT_TRUE(spinUntil([&] { return session_->screenLocked() == locked; }));
    }
    // Waking: the delay is taken again, and the model's return waits 1.5 s on its clock.
    void wake() {
        prepareForSleep(false);
        // A second inhibitor, held again, is the delay taken anew on waking.
        ASSERT_TRUE(spinUntil([&] { return fakeLogind_.inhibitors.size() == 2 && session_->held(); }));
        // Waits until the model has scheduled its 1.5 s return before moving its clock past it.
        ASSERT_TRUE(spinUntil([&] { return fixture_.clock->nextDue() == 1.5; }));
        fixture_.clock->advance(1.5);
        fixture_.settle(*model_);
    }

    ModelFixture fixture_;
    FakeLogind fakeLogind_;
    QDBusConnection logind_{"none"};
    std::shared_ptr<SessionSignals> session_;
    std::unique_ptr<AppModel> model_;
};

TEST_F(RecordingOverTheSessionLayer, SleepWaitsUntilRecordingHasStoppedAndWakingResumesIt) {
    model_->toggleRecording();
    ASSERT_TRUE(model_->isRecording());

    prepareForSleep(true);
    // The first inhibitor is only released once the model has stopped recording, and this wait
    // proves it.
    ASSERT_TRUE(spinUntil([&] { return FakeLogind::released(fakeLogind_.inhibitors.at(0)); }));
    EXPECT_FALSE(model_->isRecording());
    EXPECT_EQ(model_->status(), "Paused when your computer went to sleep");

    wake();
    EXPECT_TRUE(model_->isRecording());
}

TEST_F(RecordingOverTheSessionLayer, WakingToALockedScreenWaitsForTheUnlock) {
    model_->toggleRecording();
    prepareForSleep(true);
    ASSERT_TRUE(spinUntil([&] { return FakeLogind::released(fakeLogind_.inhibitors.at(0)); }));
    setLockedHint(true);

    wake();
    // Waking to a locked screen leaves recording off but marks it as stopped for being away, so
    // the unlock can resume it.
    EXPECT_FALSE(model_->isRecording());
    EXPECT_TRUE(model_->stoppedForAway());

    setLockedHint(false);
    // The unlock schedules the same 1.5 s return that a plain wake does.
    ASSERT_TRUE(spinUntil([&] { return fixture_.clock->nextDue() == 1.5; }));
    fixture_.clock->advance(1.5);
    fixture_.settle(*model_);
    EXPECT_TRUE(model_->isRecording());
}

}  // namespace
}  // namespace quillory
