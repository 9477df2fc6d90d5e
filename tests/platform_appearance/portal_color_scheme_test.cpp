/*
 * Tests PortalColorScheme against a fake settings portal that the test itself serves on a second
 * connection to the session bus. FakePortal answers ReadOne and Read for the appearance group's
 * color-scheme key with whatever value the test sets, or with NotFound. The fixture claims the
 * portal's well-known name for that connection. SettingsHeard listens for SettingChanged on the
 * same session connection the source under test uses, which lets sendAndSettle tell when an
 * earlier signal has been handled. The tests need DBUS_SESSION_BUS_ADDRESS to point at a running
 * bus, and each test starts from a fresh "fake-portal" connection.
 */
#include "platform/appearance/portal_color_scheme.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>

#include <functional>
#include <optional>

using namespace quillory;
using quillory::testing::spinUntil;

namespace {

const QString portalName = "org.freedesktop.portal.Desktop";
const QString portalPath = "/org/freedesktop/portal/desktop";
const QString settings = "org.freedesktop.portal.Settings";

// The settings portal's Settings interface, answering color-scheme as told.
class FakePortal : public QDBusVirtualObject {
public:
    std::optional<uint> colorScheme;  // none: the portal knows no such setting
    bool hasReadOne = true;           // portals before version 2 only have Read
    QStringList calls;

    // Every call reaching the path is answered here, and true is returned so Qt sends no reply of
    // its own. ReadOne is refused with UnknownMethod while hasReadOne is false, so the "an older
    // portal" case can only reach dark through Read.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        calls << message.member();
        // Only group org.freedesktop.appearance with key color-scheme counts; any other setting
        // gets NotFound even when colorScheme holds a value.
        const bool ours = message.arguments().value(0) == "org.freedesktop.appearance" &&
                          message.arguments().value(1) == "color-scheme";
        if ((message.member() == "ReadOne" && hasReadOne) || message.member() == "Read") {
            if (!ours || !colorScheme) {
                connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting"));
            } else {
                QVariant value = QVariant::fromValue(QDBusVariant(*colorScheme));
                // Read nests the value one variant deeper than ReadOne does: a setting of 1 is
                // sent back as variant(variant(uint 1)).
                if (message.member() == "Read") value = QVariant::fromValue(QDBusVariant(value));
                connection.send(message.createReply(value));
            }
        } else {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "no such method"));
        }
        return true;
    }
    // Empty introspection data; calls are dispatched through handleMessage alone.
    QString introspect(const QString&) const override { return {}; }
};

// Every setting change the portal announces, as the source's own connection hears them.
class SettingsHeard : public QObject {
    Q_OBJECT

public:
    QStringList keys;

public Q_SLOTS:
    // The second argument of SettingChanged is the key, kept in arrival order.
    void hear(const QDBusMessage& message) { keys << message.arguments().value(1).toString(); }
};

// The value goes inside a QDBusVariant so it is sent as a D-Bus variant. Which connection sends
// the message decides the sender the source sees.
QDBusMessage settingChanged(const QString& group, const QString& key, const QVariant& value) {
    QDBusMessage message = QDBusMessage::createSignal(portalPath, settings, "SettingChanged");
    message.setArguments({group, key, QVariant::fromValue(QDBusVariant(value))});
    return message;
}

// A private named connection to the session bus's address has a unique name of its own, apart from
// QDBusConnection::sessionBus(). The same name must be given to disconnectFromBus later.
QDBusConnection connect(const QString& name) {
    return QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), name);
}

class PortalColorSchemeTest : public ::testing::Test {
protected:
    // The subscription names portalName as its service, so heard_ only gets signals from whoever
    // owns that name. The name is registered first, so that owner is the fake portal's connection.
    void SetUp() override {
        portalBus_ = connect("fake-portal");
        ASSERT_TRUE(portalBus_.isConnected()) << "run under scripts/with-session-bus";
        ASSERT_TRUE(portalBus_.registerService(portalName));
        ASSERT_TRUE(portalBus_.registerVirtualObject(portalPath, &portal_));
        ASSERT_TRUE(QDBusConnection::sessionBus().connect(portalName, portalPath, settings, "SettingChanged", &heard_,
                                                          SLOT(hear(QDBusMessage))));
    }
    // The object and the name are released before the connection closes, so the next test's SetUp
    // can claim them again on a new "fake-portal" connection.
    void TearDown() override {
        portalBus_.unregisterObject(portalPath);
        portalBus_.unregisterService(portalName);
        QDBusConnection::disconnectFromBus("fake-portal");
    }

    // Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros only work in
    // functions returning void. On a timeout the source is still returned, holding whatever it had
    // by then.
    std::unique_ptr<PortalColorScheme> answered(ColorScheme fallback) {
        auto source = std::make_unique<PortalColorScheme>(QDBusConnection::sessionBus(), fallback);
        EXPECT_TRUE(spinUntil([&] { return source->hasAnswered(); }));
        return source;
    }

    // Sends the signal, then another setting's change, and runs the loop until that one is
    // heard on the same connection: the first signal has been handled by then.
    void sendAndSettle(const QDBusMessage& message) {
        portalBus_.send(message);
        // The sentinel's group is one the source does not follow. The bus delivers one sender's
        // signals in order, so the sentinel arriving means the first message has already been
        // dispatched.
        portalBus_.send(settingChanged("org.example.sentinel", "sentinel", 0u));
        EXPECT_TRUE(spinUntil([&] { return heard_.keys.contains("sentinel"); }));
        // Cleared so that the next call waits for its own sentinel and not for an old one.
        heard_.keys.clear();
    }

    SettingsHeard heard_;
    FakePortal portal_;
    // A connection object under the name "none" that is not connected. SetUp replaces it.
    QDBusConnection portalBus_{"none"};
};

}  // namespace

// Traced: 0 and 7 both fall back, so dark stays dark and light stays light. A missing setting is
// answered with NotFound and also leaves the fallback. With no ReadOne, Read still returns 1 and
// gives dark.
TEST_F(PortalColorSchemeTest, TheFirstReadingGivesTheScheme) {
    struct Case {
        const char* what;
        std::optional<uint> value;
        bool hasReadOne;
        ColorScheme fallback;
        ColorScheme scheme;
    };
    const Case cases[] = {
        {"prefers dark", 1u, true, ColorScheme::light, ColorScheme::dark},
        {"prefers light", 2u, true, ColorScheme::dark, ColorScheme::light},
        {"no preference", 0u, true, ColorScheme::dark, ColorScheme::dark},
        {"no preference, light palette", 0u, true, ColorScheme::light, ColorScheme::light},
        {"a value no portal sends", 7u, true, ColorScheme::light, ColorScheme::light},
        {"no such setting", std::nullopt, true, ColorScheme::dark, ColorScheme::dark},
        {"an older portal", 1u, false, ColorScheme::light, ColorScheme::dark},
    };
    for (const auto& c : cases) {
        portal_.colorScheme = c.value;
        portal_.hasReadOne = c.hasReadOne;
        // Each case builds its own source, and the previous one is destroyed at the end of the
        // iteration.
        const auto source = answered(c.fallback);
        EXPECT_EQ(source->scheme(), c.scheme) << c.what;
    }
}

// The constructor returns before the portal replies. Until then scheme() gives the fallback, and
// the reply later shows up as exactly one schemeChanged and one answered.
TEST_F(PortalColorSchemeTest, TheFirstReadingDoesNotHoldUpTheCaller) {
    portal_.colorScheme = 1u;
    PortalColorScheme source(QDBusConnection::sessionBus(), ColorScheme::light);
    EXPECT_FALSE(source.hasAnswered());
    EXPECT_EQ(source.scheme(), ColorScheme::light) << "the fallback until the portal answers";
    QSignalSpy changes(&source, &ColorSchemeSource::schemeChanged);
    QSignalSpy answered(&source, &PortalColorScheme::answered);
    ASSERT_TRUE(spinUntil([&] { return source.hasAnswered(); }));
    EXPECT_EQ(source.scheme(), ColorScheme::dark);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<ColorScheme>(), ColorScheme::dark);
    EXPECT_EQ(answered.size(), 1);
}

// Starts at 2, light. The signal for 1 turns it dark. Then another key, another group and a repeat
// of 1 must each emit nothing, and 0 returns to the light fallback as the second change.
TEST_F(PortalColorSchemeTest, FollowsTheSettingWhileTheApplicationRuns) {
    portal_.colorScheme = 2u;
    const auto source = answered(ColorScheme::light);
    QSignalSpy changes(source.get(), &ColorSchemeSource::schemeChanged);

    portalBus_.send(settingChanged("org.freedesktop.appearance", "color-scheme", 1u));
    ASSERT_TRUE(spinUntil([&] { return changes.size() == 1; }));
    EXPECT_EQ(source->scheme(), ColorScheme::dark);
    EXPECT_EQ(changes[0][0].value<ColorScheme>(), ColorScheme::dark);

    // Other settings, and a change that keeps the scheme, say nothing.
    sendAndSettle(settingChanged("org.freedesktop.appearance", "accent-color", 2u));
    sendAndSettle(settingChanged("org.gnome.desktop.interface", "color-scheme", 2u));
    sendAndSettle(settingChanged("org.freedesktop.appearance", "color-scheme", 1u));
    EXPECT_EQ(changes.size(), 1);

    // Back to no preference: the fallback.
    portalBus_.send(settingChanged("org.freedesktop.appearance", "color-scheme", 0u));
    ASSERT_TRUE(spinUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(source->scheme(), ColorScheme::light);
}

// An impostor sends color-scheme 1 from the portal's path without owning the portal's name. The
// spy is created after the impostor's signal may already have been handled, so the scheme check
// covers that case and the spy covers a later one.
TEST_F(PortalColorSchemeTest, OnlyThePortalIsHeard) {
    portal_.colorScheme = 2u;
    const auto source = answered(ColorScheme::light);
    QDBusConnection impostor = connect("impostor");
    impostor.send(settingChanged("org.freedesktop.appearance", "color-scheme", 1u));
    // A round trip through the bus: the daemon has routed the impostor's signal by then.
    impostor.interface()->isServiceRegistered(portalName);
    QSignalSpy changes(source.get(), &ColorSchemeSource::schemeChanged);
    sendAndSettle(settingChanged("org.freedesktop.appearance", "accent-color", 0u));
    EXPECT_EQ(source->scheme(), ColorScheme::light);
    EXPECT_TRUE(changes.isEmpty());
    // The named connection stays open until it is disconnected by name.
    QDBusConnection::disconnectFromBus("impostor");
}

// The address names a socket path that does not exist, so the connection fails and the source
// counts as answered at once, without running the loop.
TEST(PortalColorScheme, WithoutAPortalTheFallbackHolds) {
    const PortalColorScheme unreachable(
        QDBusConnection::connectToBus("unix:path=/nonexistent/quillory-bus", "unreachable"), ColorScheme::dark);
    EXPECT_TRUE(unreachable.hasAnswered());
    EXPECT_EQ(unreachable.scheme(), ColorScheme::dark);

    // On a bus where no one owns the portal's name.
    PortalColorScheme absent(QDBusConnection::sessionBus(), ColorScheme::light);
    ASSERT_TRUE(spinUntil([&] { return absent.hasAnswered(); }));
    EXPECT_EQ(absent.scheme(), ColorScheme::light);
}

TEST(PortalColorScheme, ThePaletteFallbackFollowsTheWindowColour) {
    // A near-black window colour (0x20, 0x20, 0x24) gives dark, and a near-white one (0xef each)
    // gives light.
    EXPECT_EQ(PortalColorScheme::schemeOf(QPalette(QColor(0x20, 0x20, 0x24))), ColorScheme::dark);
    EXPECT_EQ(PortalColorScheme::schemeOf(QPalette(QColor(0xef, 0xef, 0xef))), ColorScheme::light);
}

#include "portal_color_scheme_test.moc"
