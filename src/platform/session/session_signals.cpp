#include "platform/session/session_signals.h"

#include "core/capture/inactivity_monitor.h"
#include "core/time/local_calendar.h"
#include "platform/session/time_zone_watch.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QSet>
#include <QTimer>
#include <QVariantMap>

#include <optional>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

namespace quillory {
namespace {

// The announcement of a power-off, posted on the workspace centre.
struct PowerOff {
    std::string_view name() const { return willPowerOffNotification; }
    bool isDistributed() const { return false; }
};

using Event = std::variant<InactivityEvent, ReturnEvent, PowerOff>;

// Which state a signal speaks for.
enum class Source { none, logindLock, freedesktopSaver, gnomeSaver, sessionActive };

constexpr const char* login1 = "org.freedesktop.login1";
constexpr const char* login1Path = "/org/freedesktop/login1";
constexpr const char* manager = "org.freedesktop.login1.Manager";
constexpr const char* sessionInterface = "org.freedesktop.login1.Session";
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
    Source source = Source::none;
};

// Every D-Bus signal that means the owner went away or came back, and what it means. A
// signal may appear in several rows; its rows are posted in order.
const Route routes[] = {
    {true, login1, login1Path, manager, "PrepareForSleep", nullptr, nullptr, 1, InactivityEvent::sleep},
    {true, login1, login1Path, manager, "PrepareForSleep", nullptr, nullptr, 0, ReturnEvent::wake},
    {true, login1, login1Path, manager, "PrepareForShutdown", nullptr, nullptr, 1, PowerOff{}},
    {true, login1, ownSession, sessionInterface, "Lock", nullptr, nullptr, std::nullopt, InactivityEvent::screenLocked, Source::logindLock},
    {true, login1, ownSession, sessionInterface, "Unlock", nullptr, nullptr, std::nullopt, ReturnEvent::screenUnlocked, Source::logindLock},
    {true, login1, ownSession, properties, "PropertiesChanged", sessionInterface, "LockedHint", 1, InactivityEvent::screenLocked, Source::logindLock},
    {true, login1, ownSession, properties, "PropertiesChanged", sessionInterface, "LockedHint", 0, ReturnEvent::screenUnlocked, Source::logindLock},
    {true, login1, ownSession, properties, "PropertiesChanged", sessionInterface, "Active", 0, InactivityEvent::sessionResigned, Source::sessionActive},
    {true, login1, ownSession, properties, "PropertiesChanged", sessionInterface, "Active", 1, ReturnEvent::sessionActive, Source::sessionActive},
    {false, "org.freedesktop.ScreenSaver", anyPath, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr, nullptr, 1, InactivityEvent::screenLocked, Source::freedesktopSaver},
    {false, "org.freedesktop.ScreenSaver", anyPath, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr, nullptr, 0, ReturnEvent::screenUnlocked, Source::freedesktopSaver},
    {false, "org.freedesktop.ScreenSaver", anyPath, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr, nullptr, 0, ReturnEvent::screensWake},
    {false, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", nullptr, nullptr, 1, InactivityEvent::screenLocked, Source::gnomeSaver},
    {false, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", nullptr, nullptr, 0, ReturnEvent::screenUnlocked, Source::gnomeSaver},
    {false, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", nullptr, nullptr, 0, ReturnEvent::screensWake},
    {false, "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig", properties, "PropertiesChanged", "org.gnome.Mutter.DisplayConfig", "PowerSaveMode", 0, ReturnEvent::screensWake},
};

// The screen savers asked for their state at start, in the order of their lock sources.
struct Saver {
    Source source;
    const char* service;
    const char* path;
};
constexpr Saver savers[] = {
    {Source::freedesktopSaver, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {Source::gnomeSaver, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
};

std::size_t lockIndex(Source source) {
    return source == Source::logindLock ? 0 : source == Source::freedesktopSaver ? 1 : 2;
}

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

QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& member,
                  const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, member);
    message.setArguments(arguments);
    // Asking for a state must not start a service that is not running.
    message.setAutoStartService(false);
    return message;
}

}  // namespace

SessionSignals::SessionSignals(QDBusConnection system, QDBusConnection session, QObject* parent)
    : SessionSignals(std::move(system), std::move(session), Options{}, parent) {}

SessionSignals::SessionSignals(QDBusConnection system, QDBusConnection session, Options options, QObject* parent)
    : QObject(parent),
      system_(std::move(system)),
      session_(std::move(session)),
      options_(options),
      workspace_(std::make_shared<LocalNotificationCentre>()),
      distributed_(std::make_shared<LocalNotificationCentre>()) {
    connect(new TimeZoneWatch(options_.zoneFile, this), &TimeZoneWatch::changed, this,
            [this] { workspace_->post(std::string(timeZoneChangedNotification)); });
    subscribe(Bus::system, false);
    subscribe(Bus::session, false);
    if (options_.delaySleep) takeDelay();
    if (system_.isConnected()) {
        lookUpSession(false);
    } else {
        // Queued, so that whoever made the object can connect to ready() first.
        QMetaObject::invokeMethod(this, [this] { readState(); }, Qt::QueuedConnection);
    }
}

SessionSignals::~SessionSignals() {
    const int fd = delayFd_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

std::unique_ptr<SessionSignals> SessionSignals::onDefaultBuses(Options options) {
    return std::make_unique<SessionSignals>(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), options);
}

bool SessionSignals::screenLocked() const {
    return std::any_of(locked_.begin(), locked_.end(), [](const std::atomic<bool>& locked) { return locked.load(); });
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
    QDBusMessage message;
    if (!bySessionId) {
        message = call(login1, login1Path, manager, "GetSessionByPID", {static_cast<uint>(getpid())});
    } else {
        const QString id = qEnvironmentVariable("XDG_SESSION_ID");
        if (id.isEmpty()) {
            readState();
            return;
        }
        message = call(login1, login1Path, manager, "GetSession", {id});
    }
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, bySessionId] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isValid() && !reply.value().path().isEmpty()) {
            sessionPath_ = reply.value().path();
            subscribe(Bus::system, true);
            readState();
        } else if (!bySessionId) {
            // A process started outside the session's process tree (a service manager, say).
            lookUpSession(true);
        } else {
            readState();
        }
    });
}

// Asks the session and the screen savers for their state now, once the signals that change
// it are subscribed: a signal sent after an answer arrives after it.
void SessionSignals::readState() {
    unanswered_ = 1;  // held until every question is out
    if (!sessionPath_.isEmpty()) {
        ++unanswered_;
        auto* watcher = new QDBusPendingCallWatcher(
            system_.asyncCall(call(login1, sessionPath_, properties, "GetAll", {QString::fromLatin1(sessionInterface)})),
            this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            const QDBusPendingReply<QVariantMap> reply = *watcher;
            if (reply.isValid()) {
                const QVariantMap values = reply.value();
                if (values.contains("LockedHint")) locked_[lockIndex(Source::logindLock)] = values["LockedHint"].toBool();
                if (values.contains("Active")) sessionActive_ = values["Active"].toBool();
            }
            answered();
        });
    }
    if (session_.isConnected()) {
        for (const Saver& saver : savers) {
            ++unanswered_;
            auto* watcher = new QDBusPendingCallWatcher(
                session_.asyncCall(call(saver.service, saver.path, saver.service, "GetActive")), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, source = saver.source] {
                watcher->deleteLater();
                const QDBusPendingReply<bool> reply = *watcher;
                if (reply.isValid()) locked_[lockIndex(source)] = reply.value();
                answered();
            });
        }
    }
    answered();
}

void SessionSignals::answered() {
    if (--unanswered_ == 0) finishSetUp();
}

void SessionSignals::finishSetUp() {
    if (ready_) return;
    ready_ = true;
    emit ready();
}

void SessionSignals::onSystemSignal(const QDBusMessage& message) { dispatch(Bus::system, message); }

void SessionSignals::onSessionSignal(const QDBusMessage& message) { dispatch(Bus::session, message); }

void SessionSignals::dispatch(Bus bus, const QDBusMessage& message) {
    // The delay learns of a coming sleep or power-off before anyone hears of it, so that a
    // release in answer finds it pending.
    if (bus == Bus::system && message.interface() == QLatin1String(manager) &&
        (message.member() == QLatin1String("PrepareForSleep") || message.member() == QLatin1String("PrepareForShutdown")) &&
        !message.arguments().isEmpty()) {
        prepare(message.arguments().first().toBool());
    }
    for (const Route& route : routes) {
        if (route.systemBus != (bus == Bus::system)) continue;
        if (message.interface() != QLatin1String(route.interface) || message.member() != QLatin1String(route.member)) {
            continue;
        }
        const bool forSession = route.path == std::string_view(ownSession);
        if (forSession && (sessionPath_.isEmpty() || message.path() != sessionPath_)) continue;
        if (!forSession && *route.path && message.path() != QLatin1String(route.path)) continue;
        if (route.value && valueOf(route, message) != route.value) continue;
        const bool comingBack = std::holds_alternative<ReturnEvent>(route.event);
        if (route.source == Source::sessionActive) {
            sessionActive_ = comingBack;
        } else if (route.source != Source::none) {
            locked_[lockIndex(route.source)] = !comingBack;
            if (comingBack && screenLocked()) continue;  // another source still says locked
        }
        std::visit(
            [this](const auto& event) {
                (event.isDistributed() ? distributed_ : workspace_)->post(std::string(event.name()));
            },
            route.event);
    }
}

void SessionSignals::takeDelay() {
    if (!system_.isConnected() || taking_ || held()) return;
    taking_ = true;
    auto* watcher = new QDBusPendingCallWatcher(
        system_.asyncCall(call(login1, login1Path, manager, "Inhibit",
                               {QStringLiteral("sleep:shutdown"), QStringLiteral("Quillory"),
                                QStringLiteral("Stopping screen recording"), QStringLiteral("delay")})),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        taking_ = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (!reply.isValid() || !reply.value().isValid()) return;
        const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return;
        int none = -1;
        if (!delayFd_.compare_exchange_strong(none, fd)) ::close(fd);
    });
}

void SessionSignals::prepare(bool going) {
    if (!options_.delaySleep) return;
    if (!going) {
        // Awake again, or the power-off was called off.
        pending_ = false;
        takeDelay();
        return;
    }
    pending_ = true;
    const unsigned announcement = ++announcement_;
    QTimer::singleShot(options_.releaseAfter, this, [this, announcement] {
        if (announcement_ == announcement) release();
    });
}

void SessionSignals::release() {
    if (!pending_.exchange(false)) return;
    const int fd = delayFd_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

}  // namespace quillory
