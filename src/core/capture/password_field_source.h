// What the recorder asks of the desktop about password entry: whether the object that has the
// keyboard focus in the window in front is a password field. Browsers and most applications
// take a password without holding the keyboard, so only the application itself can tell. Every
// kind of session asks it; the Linux implementation reads the accessibility bus
// (src/platform/accessibility), and tests of the model fake it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillory {

// What an application says of the object that has the keyboard focus in its window.
enum class PasswordFocus {
    elsewhere,  // not a password field, or the process cannot show anything that could be asked
    password,   // a password field
    unknown,    // the application can be asked, but did not answer in time, or answered with an error
    unfocused,  // the application answered, but no object of its window says it has the focus
    unnamed,    // the window names no process, and none that could answer was found for it
    absent,     // the application could be asked, but is not there until it is started again
    absentUntilTyping,  // the same, but it joins once something is typed in it
    // The application says only that a page or window around the focus has it, and that focus
    // was set before anyone could see it being set: where it lies inside is told once it moves.
    untold,
};

// What the capture knows of the window in front.
struct FrontWindow {
    std::int32_t pid = 0;  // 0 when the window names none
    // Its application id and every other name the window gives its application.
    std::vector<std::string> appNames;
    std::string title;
};

class PasswordFieldSource {
public:
    // No request is answered later than this after it was made.
    static constexpr std::chrono::milliseconds limit{1000};

    virtual ~PasswordFieldSource() = default;

    // While recording: the focus is followed from `true` until `false`, so that a question
    // knows where it was set before it was asked. Returns at once.
    virtual void watch(bool on) { (void)on; }

    // Asks whether the focused object of `front` is a password field. Returns at once; `done`
    // runs exactly once, within `limit`, on the thread that asked (whose event loop must run),
    // unless the source is destroyed first.
    virtual void request(const FrontWindow& front, std::function<void(PasswordFocus)> done) = 0;

    // A second look, after the screenshot: whether the focus that the source followed since
    // the request moved into a password field of the window in front. Asks nothing new of the
    // application; answers `password` when it did, `unknown` when the object that took the
    // focus could not be read in time (or a look at the same window is still under way), and
    // `elsewhere` otherwise, as `request` does.
    virtual void lookAgain(const FrontWindow& front, std::function<void(PasswordFocus)> done) {
        (void)front;
        done(PasswordFocus::elsewhere);
    }
};

}  // namespace quillory
