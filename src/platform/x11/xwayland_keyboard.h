// The keyboard of XWayland, the X server a Wayland desktop runs for its X11 applications. A
// password prompt there holds it as on an X11 desktop (GnuPG's GTK 2 prompt does, and is not
// on the accessibility bus), and no Wayland interface tells of that: it is asked as the X11
// screen asks its own server.
//
// The server is asked only while it runs. Desktops start it when the first X11 application
// connects (Sway) and may end it once the last one left, so a connection of ours would start
// it or keep it running: each question connects anew and lets go at once, and none is asked
// while no XWayland of this user serves the display (no X11 application runs to hold its
// keyboard then).
//
// Threads: any thread; questions are answered one at a time.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace quillory::x11 {

class XwaylandKeyboard {
public:
    // `display`: the X display the session gives its applications; empty: $DISPLAY.
    explicit XwaylandKeyboard(std::string display = {});

    // Whether another X client holds the keyboard now, other than a menu of the application of
    // the active X window (an open menu holds it too). False while no XWayland of this user
    // serves the display, or the session gives its applications none; true while one runs but
    // cannot be asked.
    bool held();

private:
    bool served();

    std::mutex mutex_;
    std::string display_;
    std::optional<int> number_;  // the display's number; none when it is not on this machine
    pid_t server_ = 0;           // the XWayland last found serving it
};

// The number of an X display on this machine (":1", ":1.0", "unix:1"); none for one on
// another host or a name that is no display.
std::optional<int> localDisplayNumber(const std::string& display);

}  // namespace quillory::x11
