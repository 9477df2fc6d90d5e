// The screen lock as the capture step and the return from an absence ask it: a picture is
// never taken of a locked screen, nor of one whose lock state nothing tells, and recording
// does not resume behind a lock screen.
#pragma once

#include "core/capture/session_state.h"

namespace quillory::ScreenState {

// Whether the lock screen (or a screen saver that covers the screen) is up now, as the
// session layer last heard it from logind and the screen savers. Never blocks.
bool isLocked(const SessionState& session);

// The lock for a capture: a picture is taken only while the screen is known to be unlocked.
LockState lockState(const SessionState& session);

}  // namespace quillory::ScreenState
