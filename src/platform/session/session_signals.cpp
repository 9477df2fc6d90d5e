#include "platform/session/session_signals.h"

#include "core/capture/inactivity_monitor.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSet>
#include <QVariantMap>

#include <optional>
#include <variant>

#include <unistd.h>

namespace quillory {
namespace {

using Event = std::variant<InactivityEvent, ReturnEvent>;

constexpr const char* login1 = "org.freedesktop.login1";
constexpr const char* login1Path = "/org/freedesktop/login1";
constexpr const char* properties = "org.freedesktop.DBus.Properties";
// Stands for the object path of this process's logind session, found at start.
constexpr const char* ownSession = "@session";
// Any object path: KDE's screen saver sends from both /ScreenSaver and /org/freedesktop/ScreenSaver.
constexpr const char* anyPath = "";

struct Route {
    bool systemBus;
    const char* service;    // only the owner of this name is listened to
    const char* path;
    const char* interface;
    const char* member;
    const char* propertyOf;  // PropertiesChanged: the interface whose property is watched
    const char* property;
    std::optional<int> value;  // the first argument or the property's new value; none: any
    Event event;
};

// Every D-Bus signal that means the owner went away or came back, and what it means. A
// signal may appear in several rows; its rows are posted in order.
const Route routes[] = {
    {true, login1, login1Path, "org.freedesktop.login1.Manager", "PrepareForSleep", nullptr, nullptr, 1, InactivityEvent::sleep},
    {true, login1, login1Path, "org.freedesktop.login1.Manager", "PrepareForSleep", nullptr, nullptr, 0, ReturnEvent::wake},
    {true, login1, ownSession, "org.freedesktop.login1.Session", "Lock", nullptr, nullptr, std::nullopt, InactivityEvent::screenLocked},
    {true, login1, ownSession, "org.freedesktop.login1.Session", "Unlock", nullptr, nullptr, std::nullopt, ReturnEvent::screenUnlocked},
    {true, login1, ownSession, properties, "PropertiesChanged", "org.freedesktop.login1.Session", "LockedHint", 1, InactivityEvent::screenLocked},
    {true, login1, ownSession, properties, "PropertiesChanged", "org.freedesktop.login1.Session", "LockedHint", 0, ReturnEvent::screenUnlocked},
    {true, login1, ownSession, properties, "PropertiesChanged", "org.freedesktop.login1.Session", "Active", 0, InactivityEvent::sessionResigned},
    {true, login1, ownSession, properties, "PropertiesChanged", "org.freedesktop.login1.Session", "Active", 1, ReturnEvent::sessionActive},
    {false, "org.freedesktop.ScreenSaver", anyPath, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr, nullptr, 1, InactivityEvent::screenLocked},
    {false, "org.freedesktop.ScreenSaver", anyPath, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr, nullptr, 0, ReturnEvent::screenUnlocked},
    {false, "org.freedesktop.ScreenSaver", anyPath, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr, nullptr, 0, ReturnEvent::screensWake},
    {false, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", nullptr, nullptr, 1, InactivityEvent::screenLocked},
    {false, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", nullptr, nullptr, 0, ReturnEvent::screenUnlocked},
    {false, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", nullptr, nullptr, 0, ReturnEvent::screensWake},
    {false, "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig", properties, "PropertiesChanged", "org.gnome.Mutter.DisplayConfig", "PowerSaveMode", 0, ReturnEvent::screensWake},
};

// The value a route compares: the signal's first argument, or the watched property's new
// value when the signal changed it.
std::optional<int> valueOf(const Route& route, const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (!route.property) {
        if (arguments.isEmpty()) return std::nullopt;
        bool ok = false;
        const int value = arguments.first().toInt(&ok);
        return ok ? std::optional(value) : std::nullopt;
    }
    if (arguments.size() < 2 || arguments[0].toString() != QLatin1String(route.propertyOf)) return std::nullopt;
    const QVariantMap changed = qdbus_cast<QVariantMap>(arguments[1]);
    const auto found = changed.find(QLatin1String(route.property));
    if (found == changed.end()) return std::nullopt;
    bool ok = false;
    const int value = found->toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

SessionSignals::SessionSignals(QDBusConnection system, QDBusConnection session, QObject* parent)
    : QObject(parent),
      system_(std::move(system)),
      session_(std::move(session)),
      workspace_(std::make_shared<LocalNotificationCentre>()),
      distributed_(std::make_shared<LocalNotificationCentre>()) {
    subscribe(Bus::system, false);
    subscribe(Bus::session, false);
    if (system_.isConnected()) {
        lookUpSession(false);
    } else {
        // Queued, so that whoever made the object can connect to ready() first.
        QMetaObject::invokeMethod(this, [this] { finishSetUp(); }, Qt::QueuedConnection);
    }
}

std::unique_ptr<SessionSignals> SessionSignals::onDefaultBuses() {
    return std::make_unique<SessionSignals>(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
}

void SessionSignals::subscribe(Bus bus, bool sessionObject) {
    QDBusConnection& connection = bus == Bus::system ? system_ : session_;
    if (!connection.isConnected()) return;
    const char* slot = bus == Bus::system ? SLOT(onSystemSignal(QDBusMessage)) : SLOT(onSessionSignal(QDBusMessage));
    QSet<QString> made;
    for (const Route& route : routes) {
        if (route.systemBus != (bus == Bus::system)) continue;
        const bool forSession = route.path == std::string_view(ownSession);
        if (forSession != sessionObject) continue;
        const QString path = forSession ? sessionPath_ : QString::fromLatin1(route.path);
        const QString key = QStringList{route.service, path, route.interface, route.member}.join('\n');
        if (made.contains(key)) continue;  // one subscription per signal, however many rows
        made.insert(key);
        connection.connect(QString::fromLatin1(route.service), path, QString::fromLatin1(route.interface),
                           QString::fromLatin1(route.member), this, slot);
    }
}

void SessionSignals::lookUpSession(bool bySessionId) {
    QDBusMessage call;
    if (!bySessionId) {
        call = QDBusMessage::createMethodCall(login1, login1Path, "org.freedesktop.login1.Manager", "GetSessionByPID");
        call << static_cast<uint>(getpid());
    } else {
        const QString id = qEnvironmentVariable("XDG_SESSION_ID");
        if (id.isEmpty()) {
            finishSetUp();
            return;
        }
        call = QDBusMessage::createMethodCall(login1, login1Path, "org.freedesktop.login1.Manager", "GetSession");
        call << id;
    }
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, bySessionId] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isValid() && !reply.value().path().isEmpty()) {
            sessionPath_ = reply.value().path();
            subscribe(Bus::system, true);
            finishSetUp();
        } else if (!bySessionId) {
            // A process started outside the session's process tree (a service manager, say).
            lookUpSession(true);
        } else {
            finishSetUp();
        }
    });
}

void SessionSignals::finishSetUp() {
    if (ready_) return;
    ready_ = true;
    emit ready();
}

void SessionSignals::onSystemSignal(const QDBusMessage& message) { dispatch(Bus::system, message); }

void SessionSignals::onSessionSignal(const QDBusMessage& message) { dispatch(Bus::session, message); }

void SessionSignals::dispatch(Bus bus, const QDBusMessage& message) {
    for (const Route& route : routes) {
        if (route.systemBus != (bus == Bus::system)) continue;
        if (message.interface() != QLatin1String(route.interface) || message.member() != QLatin1String(route.member)) {
            continue;
        }
        const bool forSession = route.path == std::string_view(ownSession);
        if (forSession && (sessionPath_.isEmpty() || message.path() != sessionPath_)) continue;
        if (!forSession && *route.path && message.path() != QLatin1String(route.path)) continue;
        if (route.value && valueOf(route, message) != route.value) continue;
        std::visit(
            [this](const auto& event) {
                (event.isDistributed() ? distributed_ : workspace_)->post(std::string(event.name()));
            },
            route.event);
    }
}

}  // namespace quillory
