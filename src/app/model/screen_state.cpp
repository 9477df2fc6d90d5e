#include "app/model/screen_state.h"

namespace quillory::ScreenState {

bool isLocked(const SessionState& session) { return session.screenLocked(); }

}  // namespace quillory::ScreenState
