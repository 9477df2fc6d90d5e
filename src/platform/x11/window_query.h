// Reading the windows on screen: the root's children in stacking order, the application
// window inside each frame, and their owners, kinds, frames and titles. All requests for a
// batch of windows are sent before any reply is awaited (one round trip per batch).
#pragma once

#include "core/capture/rect_region.h"
#include "core/capture/screen_source.h"
#include "platform/desktop/app_identity.h"
#include "platform/x11/x11_connection.h"

#include <optional>
#include <vector>

namespace quillory::x11 {

// Where a window's program runs, as far as this machine can tell.
enum class WindowOrigin {
    here,       // on this machine: its process is WindowFacts::pid (0 when nothing names one)
    elsewhere,  // on another machine (ssh -X): no process here is its own
    unknown,    // which process here shows it cannot be told: none may answer for it
};

struct WindowFacts {
    xcb_window_t id = XCB_WINDOW_NONE;
    bool exists = false;
    bool viewable = false;
    bool hidden = false;  // minimised (_NET_WM_STATE_HIDDEN)
    bool overrideRedirect = false;
    WindowKind kind = WindowKind::normal;
    PixelRect frame;      // with the window manager's decorations (_NET_FRAME_EXTENTS)
    std::string title;
    WindowHints hints;
    std::int32_t pid = 0;  // its process here; 0 unless `origin` is here
    WindowOrigin origin = WindowOrigin::here;
    std::string clientMachine;

    bool onScreen() const { return exists && viewable && !hidden; }
};

std::vector<WindowFacts> describeWindows(const Connection& connection, const std::vector<xcb_window_t>& windows);

// A viewable child of the root: a window manager's frame, or a window placed there directly
// (an unmanaged pop-up, or any window without a reparenting window manager).
struct TopLevel {
    xcb_window_t id = XCB_WINDOW_NONE;
    // The application's window: the top-level itself when it carries WM_STATE or is
    // unmanaged, else the one inside the frame that carries WM_STATE, else (no window
    // manager) the top-level itself.
    xcb_window_t client = XCB_WINDOW_NONE;
    PixelRect rect;  // border included, root coordinates
};

// The root's viewable children, bottom to top, each with its client, and the root's area.
std::vector<TopLevel> viewableTopLevels(const Connection& connection, PixelRect& root);

// _NET_ACTIVE_WINDOW, or none.
std::optional<xcb_window_t> activeWindow(const Connection& connection);

// Whether a window with this pid and client machine belongs to the calling process.
bool isOurs(std::int32_t pid, const std::string& clientMachine);
// Whether `machine` (a window's WM_CLIENT_MACHINE) is this machine's name. The name is read
// again when it does not match: the machine may have been renamed meanwhile.
bool namesThisMachine(const std::string& machine);

// The one answer to which process of this machine shows a window, from the process the window
// names (_NET_WM_PID; 0: none), the process the X server knows as its client (XRes; none when
// it names none), whether the server names its clients' processes at all, and the machine the
// window names. It fails closed: a window whose client carries connections of programs
// elsewhere (the local ssh of ssh -X, any forwarder) is of another machine whatever it names,
// and one whose client and named process disagree (other than by a PID namespace, as sandboxes
// number their processes) is of no process that can be told.
struct WindowProcess {
    std::int32_t pid = 0;
    WindowOrigin origin = WindowOrigin::here;
    bool operator==(const WindowProcess&) const = default;
};
WindowProcess processOf(std::int32_t named, std::optional<std::int32_t> client, bool serverNamesClients,
                        const std::string& machine);

// Whether local process `pid` speaks the X protocol for programs elsewhere rather than for
// itself: it holds an X connection but loads no X client library (the ssh client, a forwarder).
// None when that cannot be read (the process ended, or is another user's).
std::optional<bool> carriesOtherClients(std::int32_t pid);

ScreenWindow screenWindow(const WindowFacts& facts, AppIdentities& identities);

// The windows on screen at one moment.
struct OnScreen {
    PixelRect root;              // the whole screen, as it is now
    std::vector<TopLevel> tops;  // bottom to top, as viewableTopLevels gives them
    std::vector<WindowFacts> clients;  // one per top
};
OnScreen readOnScreen(const Connection& connection);
// The clients that are on screen (mapped, not minimised, not wholly outside the screen, as
// a window manager's hidden helper windows are), front to back.
std::vector<ScreenWindow> frontToBack(const OnScreen& state, AppIdentities& identities);

}  // namespace quillory::x11
