// What the recorder asks of the screen: displays, windows on screen, the application in
// front and its switches, one screenshot, secure text entry and display sleep. The Linux
// implementation lives in src/platform/x11; tests of the recorder fake these interfaces.
#pragma once

#include "core/capture/display_chooser.h"
#include "core/capture/screen_image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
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
// (the desktop-file id, else the window class lower-cased), `name` is what the owner
// reads. Either may be empty when the window says nothing about its owner.
struct ScreenApp {
    std::string id;
    std::string name;
    std::int32_t pid = 0;  // 0 when the window does not say
    bool ours = false;     // the window belongs to this very process

    bool operator==(const ScreenApp&) const = default;
};

// A top-level window that is on screen (mapped, not minimised; normal, dialog or utility).
struct ScreenWindow {
    std::uint32_t id = 0;  // the client window
    ScreenApp app;
    ScreenRect frame;      // including the window manager's decorations
    std::string title;
};

// A failure of the screen layer; what() is a sentence for the owner.
class ScreenError : public std::runtime_error {
public:
    explicit ScreenError(const std::string& message) : std::runtime_error(message) {}
};

class ScreenSource {
public:
    // Screenshots are never wider than this; narrower displays are not enlarged.
    static constexpr int maxImageWidth = 2048;

    virtual ~ScreenSource() = default;

    // None when the screen can be recorded; otherwise the sentence that says why not
    // (no X display, a Wayland-only session, a lost connection). The other operations
    // then return nothing or throw ScreenError with the same sentence.
    virtual std::optional<std::string> unavailableReason() = 0;

    // The monitors, the primary one first.
    virtual std::vector<ScreenDisplay> displays() = 0;

    // Windows on screen, front to back.
    virtual std::vector<ScreenWindow> windows() = 0;

    // The application of the active window with that window, or none when no window is active.
    virtual std::optional<ScreenWindow> frontWindow() = 0;

    // One picture of `display`, at most `maxImageWidth` wide (same aspect, area-averaged),
    // without the cursor, with this process's own windows painted over in a flat colour.
    // A root grab cannot leave other windows out: read windows() again afterwards when an
    // application must not be in the picture. Throws ScreenError.
    virtual ScreenImage screenshot(const ScreenDisplay& display) = 0;

    // Whether another client holds the keyboard, as a password prompt does.
    virtual bool secureInputActive() = 0;

    // Whether the monitors are asleep (powered down by display power management).
    virtual bool displayAsleep() = 0;
};

// Reports each time another application comes to the front: a change of application id,
// not of window, and any activation of this process's own windows after another's.
class AppSwitchWatcher {
public:
    using Handler = std::function<void(const ScreenApp&)>;

    virtual ~AppSwitchWatcher() = default;

    // Starts reporting to `handler` (replacing an earlier one). The handler may run on a
    // thread of the watcher's own.
    virtual void start(Handler handler) = 0;

    // Stops reporting; once it returns, the handler is not running and will not run again.
    // Must not be called from inside the handler.
    virtual void stop() = 0;
};

}  // namespace quillory
