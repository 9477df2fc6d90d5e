// A session bus of a test's own, as a login starts one: the accessibility bus's launcher and
// dconf are activated on it with the bus's environment (the home whose settings they keep), and
// end with it as at a log-out. With the launcher's org.a11y.Status properties, and GNOME's
// toolkit-accessibility setting as GSettings stored it for a home.
#pragma once

#include "support/event_loop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>
#include <optional>

namespace quillory::testing {

inline QDBusMessage launcherCall(const QString& interface, const char* member) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), interface,
                                          QLatin1String(member));
}

// The launcher's property `name` (IsEnabled, ScreenReaderEnabled) on `bus`, starting the
// launcher; none when it does not answer.
inline std::optional<bool> launcherProperty(const QDBusConnection& bus, const char* name) {
    QDBusMessage get = launcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), "Get");
    get << QStringLiteral("org.a11y.Status") << QLatin1String(name);
    const QDBusMessage reply = bus.call(get);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool();
}

inline void setLauncherProperty(const QDBusConnection& bus, const char* name, bool on) {
    QDBusMessage set = launcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), "Set");
    set << QStringLiteral("org.a11y.Status") << QLatin1String(name) << QVariant::fromValue(QDBusVariant(on));
    bus.call(set);
}

// GNOME's toolkit-accessibility setting as GSettings stores it for `environment`'s home, read
// by a process of its own: from the store, not from a writer's cache.
inline std::optional<bool> storedToolkitAccessibility(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QProcess gsettings;
    gsettings.setProcessEnvironment(environment);
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                                  QStringLiteral("toolkit-accessibility")});
    if (!gsettings.waitForFinished() || gsettings.exitCode() != 0) return std::nullopt;
    const QByteArray value = gsettings.readAllStandardOutput().trimmed();
    if (value != "true" && value != "false") return std::nullopt;
    return value == "true";
}

class LoginBus {
public:
    explicit LoginBus(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
        : name_(QStringLiteral("login bus %1").arg(++made_)) {
        daemon_.setProcessEnvironment(environment);
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        if (!spinUntil([this] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; })) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, name_));
    }
    ~LoginBus() {
        end();
        bus_.reset();
        QDBusConnection::disconnectFromBus(name_);
    }
    LoginBus(const LoginBus&) = delete;
    LoginBus& operator=(const LoginBus&) = delete;

    // Connected, and the launcher answers.
    bool ready() const { return bus_ && bus_->isConnected() && launcherProperty(*bus_, "IsEnabled").has_value(); }
    const QDBusConnection& bus() const { return *bus_; }
    const QString& address() const { return address_; }

    void end() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.terminate();
        daemon_.waitForFinished();
    }

private:
    static inline int made_ = 0;
    QString name_;
    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> bus_;
};

}  // namespace quillory::testing
