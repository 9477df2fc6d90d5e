// A scripted session for tests of recording control: the lock and session state now, the
// notifications the inactivity monitor observes, and the sleep delay, changed together as
// the session layer changes them.
#pragma once

#include "core/capture/inactivity_monitor.h"
#include "core/capture/notification_centre.h"
#include "core/capture/session_state.h"
#include "core/capture/sleep_delay.h"

#include <atomic>
#include <memory>

namespace quillory::testing {

// Threads: state and delay may be read from any thread; the scripting members post their
// notifications synchronously on the calling thread.
class FakeSession : public SessionState, public SleepDelay {
public:
    // The centres to hand to an InactivityMonitor.
    std::shared_ptr<LocalNotificationCentre> workspace() const { return workspace_; }
    std::shared_ptr<LocalNotificationCentre> distributed() const { return distributed_; }

    // --- Scripting: each changes the state first, then posts what the session layer posts.
    void lock();                   // screen locked
    void unlock();                 // screen unlocked
    void resign();                 // another session took the seat
    void becomeActive();           // this session has the seat again
    // Announces a sleep: the delay becomes pending until release() (when held).
    void sleep();
    // Waking: the delay is taken again.
    void wake();
    // Announces a power-off: the delay becomes pending until release() (when held).
    void powerOff();
    void screensWake();
    // The delay as the session took it at start (held) or not.
    void setHeld(bool held);

    // --- What the application did ----------------------------------------------------------
    // How many times a pending sleep or power-off was let go by release().
    int releases() const { return releases_; }
    bool pending() const { return pending_; }

    // SessionState and SleepDelay.
    bool screenLocked() const override { return locked_; }
    bool sessionActive() const override { return active_; }
    void release() override;
    bool held() const override { return held_; }

private:
    void post(InactivityEvent event);
    void post(ReturnEvent event);

    std::shared_ptr<LocalNotificationCentre> workspace_ = std::make_shared<LocalNotificationCentre>();
    std::shared_ptr<LocalNotificationCentre> distributed_ = std::make_shared<LocalNotificationCentre>();
    std::atomic<bool> locked_ = false;
    std::atomic<bool> active_ = true;
    std::atomic<bool> held_ = true;
    std::atomic<bool> pending_ = false;
    std::atomic<int> releases_ = 0;
};

}  // namespace quillory::testing
