/*
 * Scripted session changes: each member sets its atomic state first, then posts the matching
 * notification by name, so an observer already sees the new state. Events marked distributed go to
 * the distributed centre, all others to the workspace centre.
 */
#include "fake_session.h"

#include <string>

namespace quillory::testing {

void FakeSession::post(InactivityEvent event) {
    (event.isDistributed() ? distributed_ : workspace_)->post(std::string(event.name()));
}

void FakeSession::post(ReturnEvent event) {
    (event.isDistributed() ? distributed_ : workspace_)->post(std::string(event.name()));
}

void FakeSession::lock() {
    locked_ = true;
    post(InactivityEvent::screenLocked);
}

void FakeSession::unlock() {
    locked_ = false;
    post(ReturnEvent::screenUnlocked);
}

void FakeSession::resign() {
    active_ = false;
    post(InactivityEvent::sessionResigned);
}

void FakeSession::becomeActive() {
    active_ = true;
    post(ReturnEvent::sessionActive);
}

void FakeSession::sleep() {
    // A sleep is pending only when the delay is held at that moment.
    pending_ = held_.load();
    post(InactivityEvent::sleep);
}

void FakeSession::wake() {
    pending_ = false;
    held_ = true;
    post(ReturnEvent::wake);
}

void FakeSession::powerOff() {
    pending_ = held_.load();
    // Posted straight to the workspace centre, not through post().
    workspace_->post(std::string(willPowerOffNotification));
}

void FakeSession::screensWake() { post(ReturnEvent::screensWake); }

void FakeSession::setHeld(bool held) { held_ = held; }

void FakeSession::release() {
    // The exchange clears pending, so a second release() with nothing pending adds no release.
    if (!pending_.exchange(false)) return;
    held_ = false;
    ++releases_;
}

}  // namespace quillory::testing
