// The Linux source of the inactivity monitor's notifications, of the session's state now
// and of the delay that holds off sleep and power-off. It listens on D-Bus and posts each
// event's name to one of two notification centres:
//   system bus   logind PrepareForSleep(true/false)          -> sleep / wake
//                logind PrepareForShutdown(true)             -> power-off (willPowerOffNotification)
//                this process's logind session: Lock, Unlock and LockedHint
//                                                            -> screen locked / unlocked
//                the session's Active property               -> session resigned / active
//   session bus  org.freedesktop.ScreenSaver and org.gnome.ScreenSaver ActiveChanged
//                                                            -> screen locked / unlocked,
//                                                               screens wake when it ends
//                GNOME's display configuration PowerSaveMode back to 0 (DPMS on)
//                                                            -> screens wake
//   /etc/localtime  another time zone (TimeZoneWatch)         -> timeZoneChangedNotification
// The screen counts as unlocked only when logind and both screen savers agree: an unlock
// from one of them while another still says locked is not posted. The state is read at
// start and kept from the signals. Only the owner of each service's well-known name is
// listened to. A bus that cannot be reached gives no events and no error.
//
// With `delaySleep`, a logind delay inhibitor for sleep and shutdown is held while the
// object lives: when logind announces either, the delay waits until release() (the
// application calls it once recording has stopped) or `releaseAfter`, whichever comes
// first, and is taken again after waking or when a power-off is called off.
//
// Threads: make and destroy it on the main thread; it listens there, and notifications are
// posted there, so the monitor's callbacks run on the main loop. screenLocked(),
// sessionActive(), held() and release() may be called from any thread.
#pragma once

#include "core/capture/notification_centre.h"
#include "core/capture/session_state.h"
#include "core/capture/sleep_delay.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

namespace quillory {

struct SessionSignalsOptions {
    bool delaySleep = false;
    // Below logind's own longest delay (5 seconds unless configured otherwise).
    std::chrono::milliseconds releaseAfter = std::chrono::milliseconds(4000);
    // The link that names the system's time zone.
    std::filesystem::path zoneFile = "/etc/localtime";
};

class SessionSignals : public QObject, public SessionState, public SleepDelay {
    Q_OBJECT

public:
    using Options = SessionSignalsOptions;

    // Listens on the given buses (a bus that is not connected is skipped).
    SessionSignals(QDBusConnection system, QDBusConnection session, Options options, QObject* parent = nullptr);
    SessionSignals(QDBusConnection system, QDBusConnection session, QObject* parent = nullptr);
    ~SessionSignals() override;
    // Listens on the system and session buses of the process. DBUS_SYSTEM_BUS_ADDRESS and
    // DBUS_SESSION_BUS_ADDRESS choose other buses, as tests do.
    static std::unique_ptr<SessionSignals> onDefaultBuses(Options options = {});

    // The centre of sleep, wake, power-off, session, screen-wake and time-zone notifications.
    std::shared_ptr<NotificationCentre> workspace() const { return workspace_; }
    // The centre of the screen-lock notifications.
    std::shared_ptr<NotificationCentre> distributed() const { return distributed_; }

    // SessionState: unlocked and active until the first answers came (see isReady()), and
    // when nobody says otherwise.
    bool screenLocked() const override;
    bool sessionActive() const override { return sessionActive_; }

    // SleepDelay.
    void release() override;
    bool held() const override { return delayFd_ >= 0; }

    // The object path of this process's logind session, once found; empty before, and when
    // there is none (no logind, or a process outside any session).
    QString sessionPath() const { return sessionPath_; }
    // Whether every subscription has been made and the state read (both asynchronously).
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
    void readState();
    void answered();
    void finishSetUp();
    void dispatch(Bus bus, const QDBusMessage& message);
    void takeDelay();
    void prepare(bool going);

    QDBusConnection system_;
    QDBusConnection session_;
    Options options_;
    std::shared_ptr<LocalNotificationCentre> workspace_;
    std::shared_ptr<LocalNotificationCentre> distributed_;
    QString sessionPath_;
    bool ready_ = false;
    int unanswered_ = 0;  // state reads still out

    // Whether logind, the freedesktop screen saver and GNOME's say the screen is locked.
    std::array<std::atomic<bool>, 3> locked_{};
    std::atomic<bool> sessionActive_ = true;

    std::atomic<int> delayFd_ = -1;
    std::atomic<bool> pending_ = false;  // a sleep or power-off waits for release()
    std::atomic<unsigned> announcement_ = 0;  // counts announcements, so a late timer lets none go
    bool taking_ = false;
};

}  // namespace quillory
