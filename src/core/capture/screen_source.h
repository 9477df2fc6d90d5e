// What the recorder asks of the screen: displays, windows on screen, the application in
// front and its switches, one screenshot, secure text entry and display sleep. Every desktop
// answers through this one contract (X11 in src/platform/x11, Wayland compositors beside it;
// screen_backend.h picks one for the session); the capture step applies the same rules to
// all of them (capture_rules.h). Tests use the scripted fakes of tests/support.
#pragma once

#include "core/capture/display_chooser.h"
#include "core/capture/notification_centre.h"
#include "core/capture/screen_image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

// One monitor. Frames here are in root-window pixels (origin at the top left of the whole
// screen), the rectangles DisplayChooser compares.
struct ScreenDisplay {
    std::uint32_t id = 0;  // stable while the monitor keeps its name
    std::string name;      // e.g. "HDMI-1"
    ScreenRect frame;
    bool primary = false;

    bool operator==(const ScreenDisplay&) const = default;
};

// An application as the recorder names it: `id` plays the part of a bundle identifier
// (the desktop-file id, else the window class lower-cased; every window of one application
// gets the same id), `name` is what the owner reads. Either may be empty when the window
// says nothing about its owner; a window whose id is empty cannot be told apart from an
// excluded application's, so a screen that shows one is not captured.
struct ScreenApp {
    std::string id;
    std::string name;
    std::int32_t pid = 0;  // 0 when the window does not say
    bool ours = false;     // the window belongs to this very process
    // Every other name the window gives its application, as it gives it: the GTK
    // application id, the KDE desktop file without ".desktop", both parts of WM_CLASS.
    std::vector<std::string> names = {};
    // The window belongs to a program on another machine (run over ssh -X): no process here
    // is its own, so nothing here can be asked about it.
    bool remote = false;
    // Which process here shows the window cannot be told (the X server's client and the process
    // the window names disagree, or the X server cannot be asked): nothing here may answer for
    // it, neither a process nor a window of the same title.
    bool processUnknown = false;
    // The other names the application's desktop entry goes by (the window class it names,
    // its program), which an exclusion may hold however the window names itself.
    std::vector<std::string> entryNames = {};

    // Whether one of `appIds` names this application: its id or any of its names or its
    // entry's, letter case aside. An exclusion holds whichever name the owner or the
    // defaults chose.
    bool isAnyOf(const std::vector<std::string>& appIds) const;

    bool operator==(const ScreenApp&) const = default;
};

// Why the X server that a Wayland desktop runs for its X11 applications (XWayland) cannot be
// asked while it runs: then nothing tells whether an X11 prompt holds the keyboard, nor which
// process shows an X11 window.
enum class XwaylandTrouble {
    silent,     // it takes no question (stopped, or hung)
    noDisplay,  // its display is not known: Quillory was started without the session's DISPLAY
    refused,    // it does not let Quillory in: no authorization it takes (XAUTHORITY)
};

// What a window is for, as it tells the window manager.
enum class WindowKind {
    normal,        // a main window
    dialog,
    utility,       // palettes and tool windows
    menu,          // drop-down, pop-up and torn-off menus, combo box lists
    tooltip,
    splash,
    notification,
    dock,          // panels and task bars
    desktop,       // the desktop's own background window
    other,         // toolbars, drag icons, and unmanaged windows that name no kind
};

// A window on screen: mapped and not minimised, of any kind, managed by the window manager
// or not (menus and pop-ups usually are not).
struct ScreenWindow {
    std::uint32_t id = 0;  // the client window (the window itself when unmanaged); stable while it lives
    ScreenApp app;
    // Including the window manager's decorations, in the displays' coordinates. A backend
    // that knows only which displays show a window gives the smallest rectangle holding
    // those displays.
    ScreenRect frame;
    std::string title;
    WindowKind kind = WindowKind::normal;
    bool managed = true;   // false: placed by the application itself (override-redirect)
    // Whether `frame` is where the window lies. False when the backend knows only which
    // displays show it (the frame then holds those displays): such a window cannot be painted
    // over.
    bool placed = true;

    // A main, dialog or utility window that the window manager manages: the windows the
    // front window is chosen from. Every other kind still counts when an excluded
    // application must not be on screen.
    bool isApplicationWindow() const {
        return managed && (kind == WindowKind::normal || kind == WindowKind::dialog || kind == WindowKind::utility);
    }

    bool operator==(const ScreenWindow&) const = default;
};

// One picture of a display with the windows that were on screen just before and just after
// it was taken, front to back: a window that appeared or went away during the grab is in
// one of the two lists.
struct Screenshot {
    ScreenImage image;
    std::vector<ScreenWindow> windowsBefore;
    std::vector<ScreenWindow> windowsAfter;

    // Whether a window of an application with one of these ids was on screen before or
    // after the grab (as ScreenApp::isAnyOf compares; windows of any kind count).
    bool showedAnyOf(const std::vector<std::string>& appIds) const;
};

// What a backend does about this process's own windows in its screenshots.
enum class OwnWindows {
    leftOut,      // the desktop leaves them out of the picture
    paintedOver,  // their place is painted over in the cover colour (a capture is skipped
                  // while one whose place is not known is on the captured display)
    shown,        // neither: a capture is skipped while one of them is on the captured display
};

// A failure of the screen layer; what() is a sentence for the owner.
class ScreenError : public std::runtime_error {
public:
    explicit ScreenError(const std::string& message) : std::runtime_error(message) {}
};

// The desktop refused the picture because the screen locked after the lock was last looked at.
class ScreenLocked : public ScreenError {
public:
    using ScreenError::ScreenError;
};

// What the desktop was asked.
enum class ScreenRequest {
    windows,     // the displays, the windows on screen, the front window
    screenshot,  // the pixels
};

// The desktop's server did not answer in time, or went away for a moment. A busy machine (a
// build, an update) keeps a server from answering now and then; asked again, it answers. what()
// says what did not come.
class ScreenNotAnswering : public ScreenError {
public:
    // `server` names it as the owner knows it ("KWin"); `advice` says what the owner can do
    // when it keeps not answering.
    ScreenNotAnswering(std::string server, ScreenRequest request, std::string advice, const std::string& message)
        : ScreenError(message), server_(std::move(server)), request_(request), advice_(std::move(advice)) {}

    const std::string& server() const { return server_; }
    ScreenRequest request() const { return request_; }
    const std::string& advice() const { return advice_; }

private:
    std::string server_;
    ScreenRequest request_;
    std::string advice_;
};

// What the capture step needs of every backend, read from the desktop itself: the active
// window with its application id and title, the displays and every window on screen with
// its application id and frame (so the display holding the front window, and every window
// on the captured display, are known), read just before and just after the pixels. A backend
// that cannot tell one of these leaves it empty, and the step then captures nothing.
//
// Threads: every operation may be called from any thread; calls are served one at a time.
// Each answers on the calling thread. Operations other than unavailableReason() and
// ownWindows() may block for a few round trips to the display server (a screenshot of a
// large display for tens of milliseconds): the application calls them on a worker thread.
//
// A desktop server that does not answer in time makes these operations throw
// ScreenNotAnswering (secureInputActive() and displays() too, which otherwise answer for what
// they cannot tell); unavailableReason() never names such a moment.
class ScreenSource {
public:
    // Screenshots are never wider than this; narrower displays are not enlarged.
    static constexpr int maxImageWidth = 2048;
    // The colour this process's own windows are painted with in screenshots.
    static constexpr std::uint8_t coverBlue = 0x30, coverGreen = 0x30, coverRed = 0x30;

    virtual ~ScreenSource() = default;

    // None when the screen can be recorded; otherwise the sentence that says why not
    // (no X display, a Wayland-only session, a lost connection). The other operations
    // then return nothing or throw ScreenError with the same sentence.
    virtual std::optional<std::string> unavailableReason() = 0;

    // The monitors, the primary one first, as they are now.
    virtual std::vector<ScreenDisplay> displays() = 0;

    // Every window on screen, front to back, of every kind (see ScreenWindow).
    virtual std::vector<ScreenWindow> windows() = 0;

    // The active window with its application, or none when no window is active.
    virtual std::optional<ScreenWindow> frontWindow() = 0;

    // What the screenshots do about this process's own windows. Never blocks. The cautious
    // answer is the default: captures then wait while one of them is on the display.
    virtual OwnWindows ownWindows() const { return OwnWindows::shown; }

    // One picture of `display` (clipped to the screen as it is now), at most
    // `maxImageWidth` wide (same aspect, area-averaged), without the cursor, with this
    // process's own windows handled as ownWindows() says, and the windows on screen read
    // just before and just after the pixels. A backend need not leave other windows out:
    // the capture rules drop the picture when an excluded application shows in either
    // list. Throws ScreenError.
    virtual Screenshot screenshot(const ScreenDisplay& display) = 0;

    // Whether a password prompt has the keyboard: another client holds it, other than an open
    // menu of the active window's application; and a prompt seen holding it counts for as long
    // as its window stays up and active, whatever its own menus and clicks do with the keyboard
    // meanwhile. Asking is not noticed by the focused window.
    virtual bool secureInputActive() = 0;

    // Why the desktop's XWayland could not be asked at the last question to it (the keyboard
    // then counts as held); none when it answered, or when none runs.
    virtual std::optional<XwaylandTrouble> xwaylandTrouble() { return std::nullopt; }

    // Whether the monitors are asleep (powered down by display power management).
    virtual bool displayAsleep() = 0;
};

// Reports each time another application comes to the front.
//
// Threads: addObserver and removeObserver may be called from any thread. Handlers run on a
// thread of the watcher's own (the fake's: the thread that scripts the switch), one at a
// time, in the order they were added; a handler that must touch GUI state posts its work
// to the GUI thread.
class AppSwitchWatcher {
public:
    using Handler = std::function<void(const ScreenApp&)>;
    using Token = std::uint64_t;

    virtual ~AppSwitchWatcher() = default;

    // Starts reporting to `handler` until removeObserver(token). Watching starts with the
    // first observer: the application in front then is the starting point, not a switch.
    virtual Token addObserver(Handler handler) = 0;

    // Stops reporting to that observer; once it returns, its handler is not running and will
    // not run again. A handler may remove itself (or another) from inside its call.
    virtual void removeObserver(Token token) = 0;

    // Whether the application in front now, after `last`, is a switch: another application
    // id, or this process's own windows coming to the front after another's. Focus moving
    // between windows of one application is none, and neither is a window that names no
    // application.
    static bool isSwitch(const std::optional<ScreenApp>& last, const ScreenApp& now);
};

// The observers of a watcher: what both the Linux watcher and the fake keep.
class AppSwitchObservers {
public:
    AppSwitchWatcher::Token add(AppSwitchWatcher::Handler handler);
    // Synchronous, as AppSwitchWatcher::removeObserver says.
    void remove(AppSwitchWatcher::Token token);
    // Calls every observer with `app` on the calling thread; notifications from several
    // threads take turns.
    void notify(const ScreenApp& app);
    // The desktop says `app` is in front now: remembered (unless it names no application),
    // and when it is a switch after the one remembered before (AppSwitchWatcher::isSwitch),
    // notified. The first one reported is then a switch too: a watcher reports its starting
    // point before anyone observes, or through startFrom().
    void frontChanged(const ScreenApp& app);
    // Takes `app` as the application in front to begin from, unless one is remembered already.
    void startFrom(const ScreenApp& app);
    bool empty() const;

private:
    LocalNotificationCentre centre_;
    std::mutex notifying_;
    ScreenApp current_;  // the app being reported, under `notifying_`
    std::mutex front_;
    std::optional<ScreenApp> last_;  // the last application in front, under `front_`
};

}  // namespace quillory
