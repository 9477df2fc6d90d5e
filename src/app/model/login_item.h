// Opening the application at login: the item's state and the one operation that changes it.
// The desktop's item is an XDG autostart entry (platform/xdg); tests use a fake backend.
#pragma once

#include "platform/xdg/login_item_backend.h"

#include <QString>

#include <optional>

namespace quillory {

namespace LoginItem {

enum class State { on, off, needsApproval, unavailable };

// The state a status stands for.
State state(LoginItemBackend::Status status);

// Turns the item on or off where the backend's status calls for it; returns a message for the
// owner (the failure, or the request to approve the item), or none.
std::optional<QString> set(bool on, LoginItemBackend& backend);

}  // namespace LoginItem

}  // namespace quillory
