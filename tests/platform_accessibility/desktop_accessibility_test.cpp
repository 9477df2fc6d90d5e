// The desktop's accessibility support turned on and given back through the launcher of the
// private accessibility bus, whose support starts off as on a desktop without a screen reader.
#include "platform/accessibility/desktop_accessibility.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <memory>
#include <optional>

using namespace quillory::accessibility;
using quillory::testing::ensureCoreApplication;
using quillory::testing::spinUntil;

namespace {

QDBusMessage statusCall(const char* member) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                          QStringLiteral("org.freedesktop.DBus.Properties"), QLatin1String(member));
}

std::optional<bool> supportIsOn() {
    QDBusMessage get = statusCall("Get");
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool();
}

void setSupport(bool on) {
    QDBusMessage set = statusCall("Set");
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(on));
    QDBusConnection::sessionBus().call(set);
}

// Until what the switch asked of the launcher has been answered and handled: a round trip on
// the same connection comes back after every reply sent before it.
void settle() {
    for (int round = 0; round < 3; ++round) {
        supportIsOn();
        QCoreApplication::processEvents();
    }
}

class DesktopAccessibilitySupport : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApplication();
        ASSERT_TRUE(supportIsOn().has_value()) << "needs the accessibility bus's launcher (run under with-accessibility-bus)";
        setSupport(false);
    }
    void TearDown() override { setSupport(false); }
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

}  // namespace
