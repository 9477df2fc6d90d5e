// Reading top-level windows: which are on screen, their owners, frames and titles. All
// requests for a batch of windows are sent before any reply is awaited (one round trip).
#pragma once

#include "core/capture/screen_source.h"
#include "platform/x11/app_identity.h"
#include "platform/x11/rect_region.h"
#include "platform/x11/x11_connection.h"

#include <optional>
#include <vector>

namespace quillory::x11 {

struct WindowFacts {
    xcb_window_t id = XCB_WINDOW_NONE;
    bool exists = false;
    bool viewable = false;
    bool hidden = false;         // minimised (_NET_WM_STATE_HIDDEN)
    bool applicationType = false;  // normal, dialog or utility
    PixelRect frame;
    std::string title;
    WindowHints hints;
    std::int32_t pid = 0;
    std::string clientMachine;

    bool onScreen() const { return exists && viewable && !hidden && applicationType; }
};

std::vector<WindowFacts> describeWindows(const Connection& connection, const std::vector<xcb_window_t>& windows);

// Managed client windows, bottom to top. Without a window manager that keeps the stacking
// list, the root's mapped children stand in.
std::vector<xcb_window_t> clientStacking(const Connection& connection);

// _NET_ACTIVE_WINDOW, or none.
std::optional<xcb_window_t> activeWindow(const Connection& connection);

// Whether a window with this pid and client machine belongs to the calling process.
bool isOurs(std::int32_t pid, const std::string& clientMachine);

ScreenWindow screenWindow(const WindowFacts& facts, AppIdentities& identities);

}  // namespace quillory::x11
