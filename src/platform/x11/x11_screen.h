// The screen of an X11 session over XCB.
//
// Threads: as ScreenSource and AppSwitchWatcher say. The screen keeps one connection and
// serves one call at a time; the watcher has a connection and a thread of its own, on which
// its handlers run.
#pragma once

#include "core/capture/screen_source.h"
#include "platform/desktop/app_identity.h"

#include <memory>
#include <string>

namespace quillory::x11 {

struct X11ScreenOptions {
    std::string display;              // empty: $DISPLAY
    bool sharedMemory = true;         // grab through MIT-SHM where the server offers it
    // Empty: the standard desktop entries. A screen and a watcher of one session share one,
    // so that they name applications alike.
    std::shared_ptr<AppIdentities> identities;
};

// The screen layer for the session. Never fails: without a usable X display the source says
// why in unavailableReason().
std::unique_ptr<ScreenSource> openScreen(X11ScreenOptions options = {});

// Application switches of the session; without an X display it never reports.
std::unique_ptr<AppSwitchWatcher> openAppSwitchWatcher(X11ScreenOptions options = {});

}  // namespace quillory::x11
