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

// What an application says of the object that has its keyboard focus.
enum class PasswordFocus {
    elsewhere,  // not a password field, or the process cannot show anything that could be asked
    password,   // a password field
    unknown,    // the application can be asked, but did not answer in time or its focus could not be found
    absent,     // the application could be asked, but it is not there to ask (it would be after a restart)
};

class PasswordFieldSource {
public:
    // No request is answered later than this after it was made.
    static constexpr std::chrono::milliseconds limit{1000};

    virtual ~PasswordFieldSource() = default;

    // Asks whether the focused object of process `pid` is a password field. Returns at once;
    // `done` runs exactly once, within `limit`, on the thread that asked (whose event loop
    // must run), unless the source is destroyed first.
    virtual void request(std::int32_t pid, std::function<void(PasswordFocus)> done) = 0;
};

}  // namespace quillory
