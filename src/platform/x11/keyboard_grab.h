// Whether another client holds the keyboard of an X server, as a password prompt does, asked
// so that nobody notices: the focused window keeps its focus and no key typed meanwhile is
// lost.
#pragma once

#include "platform/x11/x11_connection.h"

#include <optional>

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

}  // namespace quillory::x11
