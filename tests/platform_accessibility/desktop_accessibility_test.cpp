// The desktop's accessibility support turned on and given back through the launcher of the
// private accessibility bus, whose support starts off as on a desktop without a screen reader.
#include "platform/accessibility/desktop_accessibility.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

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

TEST_F(DesktopAccessibilitySupport, ARunThatCouldNotGiveItBackHasItGivenBackAtTheNextStart) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillory-support-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const std::filesystem::path marker = folder / "Quillory" / "accessibility-turned-on";
    {
        // A run that ends without its give-back: the session bus is gone, or it crashed.
        auto crashed = std::make_unique<StatusAccessibility>(QDBusConnection::sessionBus(), marker);
        crashed->turnOn();
        ASSERT_TRUE(spinUntil([] { return supportIsOn() == true; }));
        settle();
        EXPECT_TRUE(std::filesystem::exists(marker));
        (void)crashed.release();
    }

    StatusAccessibility next(QDBusConnection::sessionBus(), marker);
    settle();
    EXPECT_EQ(supportIsOn(), false);
    EXPECT_FALSE(std::filesystem::exists(marker));

    // A recording at once takes the support as its own again and gives it back.
    next.turnOn();
    ASSERT_TRUE(spinUntil([] { return supportIsOn() == true; }));
    settle();
    next.giveBack();
    settle();
    EXPECT_EQ(supportIsOn(), false);
    EXPECT_FALSE(std::filesystem::exists(marker));

    // Found on by someone else, it stays on and leaves no marker.
    setSupport(true);
    next.turnOn();
    settle();
    next.giveBack();
    settle();
    EXPECT_EQ(supportIsOn(), true);
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::filesystem::remove_all(folder);
}

}  // namespace
