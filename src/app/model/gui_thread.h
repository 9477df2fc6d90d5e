// The way back to the GUI thread for the model's background work and coroutines: a call posted
// to the application's event loop that runs only while its owner still lives. Owners are
// destroyed on the GUI thread, so the check and the call cannot race with the destruction.
#pragma once

#include <functional>
#include <memory>

namespace quillory {

// The liveness of an object whose late callbacks must be dropped: held by that object, watched
// (weakly) by the callbacks. Dropped with the object; copies are not meant to exist.
class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>()) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    std::weak_ptr<const void> watch() const { return token_; }

private:
    std::shared_ptr<const void> token_;
};

namespace GuiThread {

// Runs `call` on the GUI thread from its event loop, unless `owner` has expired by then.
// May be called from any thread; needs the application object.
void post(std::weak_ptr<const void> owner, std::function<void()> call);

}  // namespace GuiThread
}  // namespace quillory
