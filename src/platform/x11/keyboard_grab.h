// Whether another client holds the keyboard of an X server, as a password prompt does, asked
// so that nobody notices: the focused window keeps its focus and no key typed meanwhile is
// lost; and whether that is a passphrase prompt, from one question to the next.
#pragma once

#include "platform/x11/x11_connection.h"

#include <deque>
#include <optional>
#include <unordered_set>

namespace quillory::x11 {

class KeyboardGrabProbe {
public:
    // Makes a window of its own on `connection`, which must outlive the probe, to read the
    // server's clock by.
    explicit KeyboardGrabProbe(const Connection& connection);
    KeyboardGrabProbe(const KeyboardGrabProbe&) = delete;
    KeyboardGrabProbe& operator=(const KeyboardGrabProbe&) = delete;

    // Whether another client holds the keyboard now. Throws ScreenError when the connection
    // broke. Reads and drops the connection's queued events.
    bool held();

private:
    // The server's time now, from the time stamp of a property change on our window; none
    // when the connection broke.
    std::optional<xcb_timestamp_t> now();

    const Connection& connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

// Whether a passphrase prompt has the keyboard, asked again and again of one X server.
//
// Another client holding the keyboard counts, other than an open menu of the active window's
// application (a menu holds the keyboard while it is open), unless the keyboard was held with
// no such menu open before it opened and ever since: no other client's menu can take it from a
// prompt, so that menu is the prompt's own.
//
// The window in front when the keyboard was seen held so, and that was not on screen when it
// was last seen free, is a prompt: it counts for as long as it stays up and active, whatever
// its own menus and clicks do with the keyboard meanwhile (a GTK 2 prompt lets it go as its
// menu closes, a Qt one as a click takes the focus from its entry). A window that was on screen
// while the keyboard was free is none (a terminal under a launcher that takes the keyboard, a
// virtual machine's window): it counts only while the keyboard is held. Until the keyboard
// was seen free once, no window is known to be new, and none is taken for a prompt.
class KeyboardPrompt {
public:
    // `held`: whether another client holds the keyboard now (KeyboardGrabProbe). Throws
    // ScreenError when the connection broke.
    bool holds(const Connection& connection, bool held);
    // Everything seen is forgotten: the server went away. `newServer`: the server asked next
    // came up since the last question, so that each of its windows is new.
    void forget(bool newServer);

private:
    bool wasPrompt(xcb_window_t window) const;

    // Held with no menu of the active window's application open, and held at every question
    // since.
    bool holder_ = false;
    // The prompt, while it has been up and active at every question since it was seen holding
    // the keyboard.
    xcb_window_t prompt_ = XCB_WINDOW_NONE;
    // The last prompts: one that lost the front and comes back is a prompt still.
    std::deque<xcb_window_t> prompts_;
    // The windows on screen, other than prompts, when the keyboard was last seen free; none
    // before anything is known.
    std::optional<std::unordered_set<xcb_window_t>> seenFree_;
};

}  // namespace quillory::x11
