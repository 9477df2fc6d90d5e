// XWayland, the X server a Wayland desktop runs for its X11 applications, asked what no Wayland
// interface tells:
//   - whether an X11 client holds its keyboard, as a password prompt does there as on an X11
//     desktop (GnuPG's GTK 2 prompt does, and is not on the accessibility bus);
//   - which process of this machine shows each X11 window (processOf), which desktops name
//     wrongly or not at all: the process the X server sees as its client, the local ssh or
//     forwarder of a program of another machine (Sway), or the _NET_WM_PID a window sets, a
//     number of another machine or none at all (KWin, GNOME).
//
// The server is asked only while it runs. Desktops start it when the first X11 application
// connects (Sway) and may end it once the last one left, so a connection of ours would start
// it or keep it running: each question connects anew and lets go at once, and none is asked
// while no XWayland of this user serves the display. Every question is bounded: a server that
// runs but does not answer within a few seconds (stopped, or hung), before or after it was
// reached, cannot be asked, and is asked again at the next question.
//
// Its display is the one given, else $DISPLAY; without either (Quillory started as a service
// may be), the one the session tells: the user's service manager's environment, else the
// XWayland that the Wayland compositor runs. The authorization offered is the one $XAUTHORITY
// (or ~/.Xauthority) holds for it, else the service manager's XAUTHORITY, else the one the
// server was started with.
//
// Threads: any thread; questions are answered one at a time.
#pragma once

#include "core/capture/screen_source.h"
#include "platform/x11/keyboard_grab.h"
#include "platform/x11/window_query.h"
#include "platform/x11/x11_connection.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace quillory::x11 {

// An X11 window by the names a Wayland desktop may give it: the toplevel protocol carries its
// class (or instance) as its application id, and its title.
struct X11WindowName {
    std::string instance;
    std::string windowClass;
    std::string title;
    WindowOrigin origin = WindowOrigin::elsewhere;

    // Whether a toplevel with this application id and title may be this window.
    bool names(const std::string& appId, const std::string& toplevelTitle) const {
        return toplevelTitle == title && !appId.empty() && (appId == windowClass || appId == instance);
    }
    bool operator==(const X11WindowName&) const = default;
};

class Xwayland {
public:
    // `display`: the X display the session gives its applications; empty: $DISPLAY, else the
    // one the session tells.
    explicit Xwayland(std::string display = {});

    // Whether an X11 passphrase prompt has the keyboard now, as KeyboardPrompt tells from one
    // question to the next (keyboard_grab.h): another X client holds it, other than a menu of the
    // application of the active X window, or a prompt seen holding it is still up and active.
    // False while no XWayland of this user serves the display, or the session gives its
    // applications none; true while one that may serve it runs but cannot be asked (trouble()
    // says why).
    bool keyboardHeld();

    // The process of each of `windows` (X window ids) as processOf() tells it; of no process
    // that can be told while XWayland cannot be asked, and for a window that is gone.
    std::unordered_map<std::uint32_t, WindowProcess> processes(const std::vector<std::uint32_t>& windows);

    // The X11 windows on screen of no process here that can be told (of another machine, or
    // unknown), for a desktop that tells no window's X id; empty while no XWayland serves, none
    // while one runs but cannot be asked.
    std::optional<std::vector<X11WindowName>> windowsElsewhere();

    // Why the last question could not be asked of an XWayland that runs; none when it was
    // answered, or when none runs.
    std::optional<XwaylandTrouble> trouble();

private:
    using Clock = std::chrono::steady_clock;
    enum class Where { notServing, serving, unknown };
    Where locate();
    // Takes the display and the authorization the session tells, when they serve.
    Where learn();
    // Calls `question` on a connection of its own while XWayland serves; `notServing` while
    // none does, `unanswered` while one runs but cannot be asked.
    template <class Answer, class Question>
    Answer ask(Question&& question, Answer notServing, Answer unanswered);
    // The authorizations to offer the server, the one that worked last first.
    std::vector<std::optional<XAuthCookie>> cookies();
    // Whatever held the keyboard of the last one found serving is gone with it.
    void serverChanged();

    std::mutex mutex_;
    std::string display_;
    bool displayGiven_ = false;  // by the caller or $DISPLAY, rather than learnt
    std::optional<int> number_;  // the display's number; none when it is not on this machine
    pid_t server_ = 0;           // the XWayland last found serving it
    std::string serverAuthority_;  // the authorization file it was started with (-auth)
    std::optional<XAuthCookie> cookie_;  // the authorization it took last
    std::optional<XwaylandTrouble> trouble_;
    Clock::time_point learnt_{};  // when the session was last asked
    bool looked_ = false;        // a question looked for one
    KeyboardPrompt prompt_;      // of the XWayland last found serving
};

// The number of an X display on this machine (":1", ":1.0", "unix:1"); none for one on
// another host or a name that is no display.
std::optional<int> localDisplayNumber(const std::string& display);

// The authorization an Xauthority file (as `xauth` writes it) holds for local display `number`;
// none when it holds none or cannot be read.
std::optional<XAuthCookie> cookieFor(const std::string& file, int number);

}  // namespace quillory::x11
