// Whether the owner can be at the screen now: the screen lock and the session's place on
// its seat. The inactivity monitor reports the changes; this answers "now", as the capture
// step and the return from an absence ask it. The Linux implementation is the session layer
// (src/platform/session); tests use the fake of tests/support.
#pragma once

namespace quillory {

// The screen lock as far as anything can tell.
enum class LockState {
    unlocked,
    locked,
    unknown,  // nothing on this desktop says (a lock screen that tells neither logind nor a screen saver service)
};

// Threads: both questions may be asked from any thread and never block; the answers are
// kept up to date on the thread the implementation listens on.
class SessionState {
public:
    virtual ~SessionState() = default;

    // Whether the screen is locked (or a screen saver covers it). Unlocked only when every
    // source that can say so agrees.
    virtual bool screenLocked() const = 0;

    // Whether the lock is known: a desktop whose lock screen tells nobody answers unknown,
    // and nothing is captured there. Where some source reports the lock, screenLocked() holds.
    virtual LockState lockState() const { return screenLocked() ? LockState::locked : LockState::unlocked; }

    // Whether this session is the one in front on its seat (not switched away from).
    virtual bool sessionActive() const = 0;
};

}  // namespace quillory
