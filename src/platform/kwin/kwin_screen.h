// The screen of a KDE Plasma Wayland session, read from KWin itself: outputs, windows with
// their applications, titles, process ids, frames and stacking, and the active window from a
// script Quillory loads into KWin (kwin_client.h); screenshots through KWin's screenshot
// interface, with no portal and no dialog.
//
// Windows count as on screen while they are not minimised (another virtual desktop counts
// too). This process's windows are known by their process id: KWin leaves them out of the
// pictures where it can (ScreenShot2 version 5 and later), and otherwise they are painted
// over where KWin placed them just before and just after the picture. Secure input is seen
// while an X11 client holds XWayland's keyboard; an X11 window whose program runs on another
// machine, as XWayland tells it, names no process (xwayland.h).
//
// Threads: as ScreenSource and AppSwitchWatcher say; the watcher's handlers run on its
// client's thread.
#pragma once

#include "core/capture/screen_source.h"
#include "platform/x11/window_query.h"
#include "platform/desktop/app_identity.h"
#include "platform/kwin/kwin_script.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quillory::kwin {

struct KWinScreenOptions {
    // Empty: the standard desktop entries. A screen and a watcher of one session share one,
    // so that they name applications alike.
    std::shared_ptr<AppIdentities> identities;
    // The process whose windows are Quillory's own; 0: this one.
    std::int32_t ownPid = 0;
};

// What KWin offers this process on the session bus.
struct KWinOffer {
    bool running = false;      // org.kde.KWin has an owner
    bool scripting = false;    // it loads scripts
    bool screenshots = false;  // it offers a screenshot interface
    bool refused = false;      // ... and refuses it to this process
};

// Asks KWin on the session bus (one small screenshot tells whether it is allowed).
KWinOffer probeKWin();

// The application a window belongs to, as the screen layer names it; the windows of process
// `ownPid` are ours. `x11`: the process here of an X11 window as XWayland tells it, which stands
// for the _NET_WM_PID that KWin gives (a number of another machine, or none).
ScreenApp appOf(const KWinWindow& window, AppIdentities& identities, std::int32_t ownPid,
                const std::optional<x11::WindowProcess>& x11 = {});

// The screen layer for the session. Never fails: without a usable KWin the source says why
// in unavailableReason().
std::unique_ptr<ScreenSource> openScreen(KWinScreenOptions options = {});

// Application switches of the session, from the script's reports of the active window.
std::unique_ptr<AppSwitchWatcher> openAppSwitchWatcher(KWinScreenOptions options = {});

}  // namespace quillory::kwin
