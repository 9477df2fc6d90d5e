// Opening the application at login: the item's state and the one operation that changes it.
// The desktop's item is an XDG autostart entry; tests use a fake backend.
#pragma once

#include <QString>

#include <optional>

namespace quillory {

// What the system says of the application's login item.
class LoginItemBackend {
public:
    enum class Status { enabled, notRegistered, requiresApproval, notFound };

    virtual ~LoginItemBackend() = default;
    virtual Status status() = 0;
    // Each throws std::runtime_error, whose what() is a sentence for the owner, when the
    // system refuses.
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
};

namespace LoginItem {

enum class State { on, off, needsApproval, unavailable };

// The state a status stands for.
State state(LoginItemBackend::Status status);

// Turns the item on or off; returns a message for the owner (a failure, or the request to
// approve the item), or none.
std::optional<QString> set(bool on, LoginItemBackend& backend);

}  // namespace LoginItem

// The autostart entry $XDG_CONFIG_HOME/autostart/<desktop-file id>.desktop.
class AutostartLoginItem final : public LoginItemBackend {
public:
    Status status() override;
    void registerItem() override;
    void unregisterItem() override;
};

}  // namespace quillory
