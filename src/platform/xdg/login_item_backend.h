// The desktop's record of the programs it opens when the owner logs in, as far as the
// application's own item goes.
#pragma once

namespace quillory {

class LoginItemBackend {
public:
    enum class Status {
        enabled,           // the item opens this copy of the program at login
        notRegistered,     // there is no such item, or it would not open this copy
        requiresApproval,  // the owner has still to allow the item
        notFound,          // the item cannot be judged
    };

    virtual ~LoginItemBackend() = default;
    virtual Status status() const = 0;
    // Adds the item for this copy, replacing whatever item of the application is there.
    // Throws std::runtime_error whose message the owner can read.
    virtual void registerItem() = 0;
    // Removes the item; nothing to remove is no failure. Throws as registerItem does.
    virtual void unregisterItem() = 0;
};

}  // namespace quillory
