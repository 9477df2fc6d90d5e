// The screen of a GNOME Wayland session, read through the Quillory extension of GNOME Shell
// (resources/gnome-shell). GNOME answers its own window list and screenshots to nobody but
// its portal and settings daemon, so the extension, which the owner installs and turns on,
// tells this program: the windows front to back with the application the shell's window
// tracker gives them (the sandboxed id for a Flatpak), titles, monitors, frames, minimised
// state and focus; whether the shell shows something modal of its own (a polkit or keyring
// prompt, the overview, the lock screen); the screen shield's lock state; and a picture of
// one monitor, taken inside the shell and handed over a pipe as PNG, with no file, dialog or
// flash. It answers only the installed Quillory executable.
//
// How the contract is met:
//   - a window counts as on screen when it is on the current workspace and not minimised;
//   - while the shell shows something modal, the window lists hold a window that names no
//     application over every monitor (so no capture is kept), and secureInputActive() is
//     true (the shell's prompts hold the keyboard as a password prompt does), as it is while
//     another X11 client holds XWayland's keyboard (xwayland.h);
//   - an X11 window whose program runs on another machine, as XWayland tells it, names no
//     process (the shell gives its _NET_WM_PID, a number of that machine);
//   - our own windows are known by their process id; the extension leaves them out of its
//     pictures (OwnWindows::leftOut).
//
// A shell that does not answer a call in time makes it throw ScreenNotAnswering, and is asked
// again by the next call; only what the shell says of the extension (turned off, failed, of
// another version, refusing this program) becomes the reason unavailableReason() gives.
//
// Threads: as ScreenSource and AppSwitchWatcher say; unavailableReason() answers from what
// the last call learned and never blocks. Both need a QCoreApplication; the watcher's
// handlers run on a thread of its own, and the lock state lives on the thread it is made on.
#pragma once

#include "core/capture/screen_source.h"
#include "core/capture/session_state.h"
#include "platform/desktop/app_identity.h"
#include "platform/session/session_signals.h"
#include "platform/x11/window_query.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillory::gnome {

// The extension this build works with, as installed under
// ~/.local/share/gnome-shell/extensions or the system's gnome-shell/extensions folder.
inline constexpr const char* extensionUuid = "quillory@quillory.org";
int extensionVersion();  // the "version" of its metadata.json

inline constexpr const char* busName = "org.quillory.Shell";
inline constexpr const char* objectPath = "/org/quillory/Shell";
inline constexpr const char* interfaceName = "org.quillory.Shell";

// What GNOME Shell says of the extension (org.gnome.Shell.Extensions.GetExtensionInfo).
struct ExtensionInfo {
    bool shellAnswered = false;  // GNOME Shell answered at all
    bool known = false;          // the shell has loaded it (installed before this login)
    int state = 0;               // the shell's state number: 1 on, 2 off, 3 failed, 4 other shell version
    int version = 0;             // its metadata's version
    bool enabled = false;        // on, where the shell says so apart from the state
    std::string error;           // why it failed, as the shell says

    static ExtensionInfo fromShell(bool answered, const QVariantMap& info);
};

// None when the extension can serve this program; else the sentences for the owner that say
// what is wrong (missing, turned off, failed, of another version), then what to do.
std::optional<std::string> extensionProblem(const ExtensionInfo& info, int wantedVersion = extensionVersion());

// The sentence for a refused call.
std::string refusedReason();

struct GnomeScreenOptions {
    // The bus the shell serves; empty connection: the session bus.
    std::optional<QDBusConnection> bus;
    // Empty: the standard desktop entries. A screen and a watcher share one.
    std::shared_ptr<AppIdentities> identities;
    // This process (its windows are ours).
    std::int32_t ownPid = 0;  // 0: getpid()
};

// A window as the extension describes it, named as the screen layer names applications. An X11
// client's window whose X window is among `processes` has the process here that XWayland tells,
// rather than the one the shell names (its _NET_WM_PID, a number of another machine or none).
ScreenWindow windowFrom(const QVariantMap& fields, AppIdentities& identities, std::int32_t ownPid,
                        const std::unordered_map<std::uint32_t, x11::WindowProcess>& processes = {});
// The X window of an X11 client's window the extension describes (0 where the shell names
// none); none for a Wayland client's.
std::optional<std::uint32_t> xwindowOf(const QVariantMap& fields);

std::unique_ptr<ScreenSource> openScreen(GnomeScreenOptions options = {});
std::unique_ptr<AppSwitchWatcher> openAppSwitchWatcher(GnomeScreenOptions options = {});

// The lock as GNOME Shell's screen shield tells it through the extension, together with
// logind's: unknown while the extension does not answer (a shell too busy to answer is asked
// again, after a pause that doubles, a minute at most). Make and destroy it on a thread with an
// event loop (the main thread); `source` must outlive it.
std::shared_ptr<SessionState> openLockState(SessionSignals& source, GnomeScreenOptions options = {});

}  // namespace quillory::gnome
