// What the recorder asks of the desktop about password entry: whether the object that has the
// keyboard focus in an application is a password field. Browsers and most applications take a
// password without holding the keyboard, so only the application itself can tell. Every kind
// of session asks it; the Linux implementation reads the accessibility bus
// (src/platform/accessibility), and tests of the model fake it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace quillory {

class PasswordFieldSource {
public:
    // No request is answered later than this after it was made.
    static constexpr std::chrono::milliseconds limit{1000};

    virtual ~PasswordFieldSource() = default;

    // Asks whether the focused object of process `pid` is a password field. Returns at once;
    // `done` runs exactly once, within `limit`, on the thread that asked (whose event loop
    // must run), unless the source is destroyed first. False when the process has no such
    // field in focus, shows nothing to ask, or does not answer in time.
    virtual void request(std::int32_t pid, std::function<void(bool focused)> done) = 0;
};

}  // namespace quillory
