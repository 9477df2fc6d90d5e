// The Linux source of the inactivity monitor's notifications. It listens on D-Bus and posts
// each event's name to one of two notification centres:
//   system bus   logind PrepareForSleep(true/false)          -> sleep / wake
//                this process's logind session: Lock, Unlock and LockedHint
//                                                            -> screen locked / unlocked
//                the session's Active property               -> session resigned / active
//   session bus  org.freedesktop.ScreenSaver and org.gnome.ScreenSaver ActiveChanged
//                                                            -> screen locked / unlocked,
//                                                               screens wake when it ends
//                GNOME's display configuration PowerSaveMode back to 0 (DPMS on)
//                                                            -> screens wake
// Only the owner of each service's well-known name is listened to. A bus that cannot be
// reached gives no events and no error.
//
// Make and use it on the main thread: notifications are posted on the thread the object
// lives on, so the monitor's callbacks run on the main loop.
#pragma once

#include "core/capture/notification_centre.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <memory>

namespace quillory {

class SessionSignals : public QObject {
    Q_OBJECT

public:
    // Listens on the given buses (a bus that is not connected is skipped).
    SessionSignals(QDBusConnection system, QDBusConnection session, QObject* parent = nullptr);
    // Listens on the system and session buses of the process. DBUS_SYSTEM_BUS_ADDRESS and
    // DBUS_SESSION_BUS_ADDRESS choose other buses, as tests do.
    static std::unique_ptr<SessionSignals> onDefaultBuses();

    // The centre of sleep, wake, session and screen-wake notifications.
    std::shared_ptr<NotificationCentre> workspace() const { return workspace_; }
    // The centre of the screen-lock notifications.
    std::shared_ptr<NotificationCentre> distributed() const { return distributed_; }

    // The object path of this process's logind session, once found; empty before, and when
    // there is none (no logind, or a process outside any session).
    QString sessionPath() const { return sessionPath_; }
    // Whether every subscription has been made (the session is looked up asynchronously).
    bool isReady() const { return ready_; }

Q_SIGNALS:
    // Emitted once, when isReady() becomes true.
    void ready();

private Q_SLOTS:
    void onSystemSignal(const QDBusMessage& message);
    void onSessionSignal(const QDBusMessage& message);

private:
    enum class Bus { system, session };

    void subscribe(Bus bus, bool sessionObject);
    void lookUpSession(bool bySessionId);
    void finishSetUp();
    void dispatch(Bus bus, const QDBusMessage& message);

    QDBusConnection system_;
    QDBusConnection session_;
    std::shared_ptr<LocalNotificationCentre> workspace_;
    std::shared_ptr<LocalNotificationCentre> distributed_;
    QString sessionPath_;
    bool ready_ = false;
};

}  // namespace quillory
