// Which screen backend records this session: the session is described by its environment
// and by what its Wayland compositor advertises, and each backend says which sessions it
// serves. A session no backend serves is not recorded, and what it lacks is named.
#pragma once

#include "core/capture/screen_source.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// What the session says about itself.
struct SessionFacts {
    std::string sessionType;     // XDG_SESSION_TYPE: "x11", "wayland", "tty", ...
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string x11Display;      // DISPLAY
    std::string currentDesktop;  // XDG_CURRENT_DESKTOP, e.g. "sway" or "KDE" or "ubuntu:GNOME"
    // The interfaces the Wayland compositor advertises (its registry's globals); none when
    // the compositor was not asked or could not be reached.
    std::optional<std::vector<std::string>> waylandGlobals;
    // What KWin offers this process on the session bus; none when KWin was not asked (outside
    // KDE Plasma).
    struct KWin {
        bool running = false;      // org.kde.KWin has an owner
        bool scripting = false;    // it loads scripts (org.kde.kwin.Scripting)
        bool screenshots = false;  // it offers org.kde.KWin.ScreenShot2 (or 3)
        bool refused = false;      // ... but refuses it to this program
    };
    std::optional<KWin> kwin;

    // The variables of this process's environment (the compositor is not asked).
    static SessionFacts fromEnvironment(const std::function<const char*(const char*)>& get);
};

enum class SessionKind { x11, wayland, none };

// The kind of session: Wayland when the session type says so, or, without a type, when a
// Wayland display is named; X11 when the type says so, or without a type when only an X
// display is named; none otherwise. An X display inside a Wayland session is the
// compatibility server, which sees only X11 clients: such a session is Wayland.
SessionKind kindOf(const SessionFacts& facts);

// The desktop's own name for the owner: the first entry of XDG_CURRENT_DESKTOP, else none.
std::optional<std::string> desktopName(const SessionFacts& facts);

// One screen backend of the table.
struct ScreenBackend {
    std::string name;  // "X11", "wlroots", ...
    SessionKind kind = SessionKind::none;  // the sessions it records
    // Whether it records this session of its kind, from the facts alone; empty: every one.
    std::function<bool(const SessionFacts&)> serves;
    std::function<std::shared_ptr<ScreenSource>()> openScreen;
    std::function<std::shared_ptr<AppSwitchWatcher>()> openAppSwitches;
};

// What a Wayland session lacks that some backend would need.
enum class WaylandLack {
    connection,   // no compositor could be reached
    windowList,   // no list of windows with their applications (wlr-foreign-toplevel-management)
    screenshots,  // no screenshots without a dialog (wlr-screencopy)
    // KDE Plasma, as KWin answers on the session bus:
    kwinScripting,       // KWin loads no scripts, so the windows cannot be read
    kwinScreenshots,     // KWin offers no screenshot interface
    kwinScreenshotsRefused,  // KWin refuses its screenshots to this program (no desktop entry lists them)
};

// The outcome of the choice.
struct ScreenChoice {
    SessionKind kind = SessionKind::none;
    std::optional<std::string> desktop;   // desktopName()
    const ScreenBackend* backend = nullptr;  // none: recording is off
    // Without a backend in a Wayland session: what the compositor lacks, in this order.
    std::vector<WaylandLack> lacks;
};

// The interfaces a wlroots compositor advertises for a backend that needs no dialog.
inline constexpr const char* wlrForeignToplevel = "zwlr_foreign_toplevel_manager_v1";
inline constexpr const char* wlrScreencopy = "zwlr_screencopy_manager_v1";

// Whether KWin offers what its backend needs: scripts and screenshots this program may take.
bool kwinServes(const SessionFacts& facts);

// Whether the compositor advertises `interface` (false when it was not asked).
bool advertises(const SessionFacts& facts, const std::string& interface);

// The first backend of `table` of the session's kind that serves it: an X11 backend is never
// chosen for a Wayland session.
ScreenChoice chooseScreenBackend(const SessionFacts& facts, const std::vector<ScreenBackend>& table);

// A screen that records nothing and gives `reason` (and a watcher that never reports): the
// session no backend serves.
std::unique_ptr<ScreenSource> unavailableScreen(std::string reason);
std::unique_ptr<AppSwitchWatcher> silentAppSwitchWatcher();

}  // namespace quillory
