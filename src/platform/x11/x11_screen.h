// The screen of an X11 session over XCB.
#pragma once

#include "core/capture/screen_source.h"
#include "platform/x11/app_identity.h"

#include <memory>
#include <string>

namespace quillory::x11 {

struct X11ScreenOptions {
    std::string display;              // empty: $DISPLAY
    bool sharedMemory = true;         // grab through MIT-SHM where the server offers it
    std::shared_ptr<AppIdentities> identities;  // empty: the standard desktop entries
};

// The screen layer for the session. Never fails: without a usable X display the source says
// why in unavailableReason().
std::unique_ptr<ScreenSource> openScreen(X11ScreenOptions options = {});

// Application switches of the session; without an X display it never reports.
std::unique_ptr<AppSwitchWatcher> openAppSwitchWatcher(X11ScreenOptions options = {});

// The colour this process's own windows are painted with in screenshots (blue, green, red).
inline constexpr std::uint8_t coverBlue = 0x30, coverGreen = 0x30, coverRed = 0x30;

}  // namespace quillory::x11
