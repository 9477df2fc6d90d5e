// The screen backends of this build, in the order they are tried for a session, and what a
// choice needs from the platform: the session's facts, with its Wayland compositor asked, and
// the lock state as the chosen backend's desktop can know it.
#pragma once

#include "core/capture/screen_backend.h"
#include "core/capture/session_state.h"
#include "platform/session/session_signals.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory::platform {

// X11, then the Wayland backends.
const std::vector<ScreenBackend>& screenBackends();

// The interfaces the compositor of `facts` advertises, of those a backend needs; none when
// it cannot be reached.
std::optional<std::vector<std::string>> waylandGlobals(const SessionFacts& facts);

// The session of this process, with its compositor asked in a Wayland session (and only
// there: nothing here opens an X connection).
SessionFacts thisSession();

// The screen lock as `backend`'s desktop can know it, over the session layer's signals.
std::shared_ptr<SessionState> lockStateFor(const ScreenBackend* backend, std::shared_ptr<SessionSignals> session);

}  // namespace quillory::platform
