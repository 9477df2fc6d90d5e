#include "app/model/screen_state.h"

namespace quillory::ScreenState {

bool isLocked(const SessionState& session) { return session.screenLocked(); }

LockState lockState(const SessionState& session) {
    // A source that reports the lock wins over one that cannot tell.
    if (session.screenLocked()) return LockState::locked;
    return session.lockState();
}

}  // namespace quillory::ScreenState
