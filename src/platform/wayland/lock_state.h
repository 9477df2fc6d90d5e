// Whether the screen is known to be unlocked, as a wlroots session can know it. Lockers on
// these desktops (swaylock and its kin) tell nobody by themselves: the sources are logind's
// LockedHint and Lock of this process's session (a locker started through
// `loginctl lock-session`, or one that sets the hint) and an org.freedesktop.ScreenSaver
// service where one runs, both read by the session layer. While neither can answer (no
// logind session for this process and no screen saver on the session bus, or before their
// first answers) the state is unknown, and nothing is captured.
//
// Threads: make and destroy it on the main thread, where `source` lives; screenLocked(),
// lockState(), sessionActive() and known() may be asked from any thread.
#pragma once

#include "core/capture/session_state.h"
#include "platform/session/session_signals.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <atomic>
#include <memory>

namespace quillory::wayland {

class WaylandLockState : public SessionState {
public:
    // `source` must outlive this object; `sessionBus` is where a screen saver would run.
    WaylandLockState(SessionSignals& source, QDBusConnection sessionBus);
    ~WaylandLockState() override;

    // Locked only where a source says so; lockState() tells whether any can.
    bool screenLocked() const override { return known() && signals_.screenLocked(); }
    LockState lockState() const override {
        if (!known()) return LockState::unknown;
        return signals_.screenLocked() ? LockState::locked : LockState::unlocked;
    }
    bool sessionActive() const override { return signals_.sessionActive(); }

    // Whether some source can tell a locked screen: a logind session of this process or a
    // running screen saver.
    bool known() const { return logindSession_ || saverRunning_; }

private:
    SessionSignals& signals_;
    std::atomic<bool> logindSession_ = false;
    std::atomic<bool> saverRunning_ = false;
    QObject context_;  // ends the connections to `source` with this object
    std::unique_ptr<QDBusServiceWatcher> saverWatcher_;
};

}  // namespace quillory::wayland
