// XWayland, the X server a Wayland desktop runs for its X11 applications, asked what no Wayland
// interface tells:
//   - whether an X11 client holds its keyboard, as a password prompt does there as on an X11
//     desktop (GnuPG's GTK 2 prompt does, and is not on the accessibility bus);
//   - which of its windows belong to programs of another machine (run over ssh -X). The
//     desktop names such a window's process as the X server sees its client, the local ssh or
//     forwarder (Sway), or by the _NET_WM_PID it sets, a number of the other machine (KWin,
//     GNOME): neither is a process that can tell its focus.
//
// The server is asked only while it runs. Desktops start it when the first X11 application
// connects (Sway) and may end it once the last one left, so a connection of ours would start
// it or keep it running: each question connects anew and lets go at once, and none is asked
// while no XWayland of this user serves the display. A server that runs but does not answer
// within a few seconds cannot be asked.
//
// Threads: any thread; questions are answered one at a time.
#pragma once

#include "platform/x11/keyboard_grab.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_set>
#include <vector>

namespace quillory::x11 {

// An X11 window by the names a Wayland desktop may give it: the toplevel protocol carries its
// class (or instance) as its application id, and its title.
struct X11WindowName {
    std::string instance;
    std::string windowClass;
    std::string title;

    // Whether a toplevel with this application id and title may be this window.
    bool names(const std::string& appId, const std::string& toplevelTitle) const {
        return toplevelTitle == title && !appId.empty() && (appId == windowClass || appId == instance);
    }
    bool operator==(const X11WindowName&) const = default;
};

class Xwayland {
public:
    // `display`: the X display the session gives its applications; empty: $DISPLAY.
    explicit Xwayland(std::string display = {});

    // Whether an X11 passphrase prompt has the keyboard now, as KeyboardPrompt tells from one
    // question to the next (keyboard_grab.h): another X client holds it, other than a menu of the
    // application of the active X window, or a prompt seen holding it is still up and active.
    // False while no XWayland of this user serves the display, or the session gives its
    // applications none; true while one runs but cannot be asked.
    bool keyboardHeld();

    // Of `windows` (X window ids), those whose program runs on another machine, or whose
    // machine cannot be told now: XWayland does not serve or cannot be asked, or the window
    // is gone. Nothing on this machine can be asked about any of them.
    std::unordered_set<std::uint32_t> elsewhere(const std::vector<std::uint32_t>& windows);

    // The X11 windows on screen whose program runs on another machine, for a desktop that
    // tells no window's X id; empty while no XWayland serves, none while one runs but cannot be
    // asked.
    std::optional<std::vector<X11WindowName>> windowsElsewhere();

private:
    bool served();
    // Calls `question` on a connection of its own while XWayland serves; `notServing` while
    // none does, `unanswered` while one runs but cannot be asked.
    template <class Answer, class Question>
    Answer ask(Question&& question, Answer notServing, Answer unanswered);

    std::mutex mutex_;
    std::string display_;
    std::optional<int> number_;  // the display's number; none when it is not on this machine
    pid_t server_ = 0;           // the XWayland last found serving it
    bool looked_ = false;        // a question looked for one
    KeyboardPrompt prompt_;  // of the XWayland last found serving
};

// The number of an X display on this machine (":1", ":1.0", "unix:1"); none for one on
// another host or a name that is no display.
std::optional<int> localDisplayNumber(const std::string& display);

}  // namespace quillory::x11
