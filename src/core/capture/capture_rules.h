// The rules that decide whether a screen may be captured, the same for every screen backend:
// what is on screen is read from the desktop before the picture and again around it, and
// whatever cannot be told counts against the capture.
#pragma once

#include "core/capture/screen_source.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillory {

// Why a capture step takes no picture, or drops the one it took.
enum class CaptureSkip {
    noFrontApplication,   // no window is active, or the active one names no application
    ourApplicationInFront,
    excludedInFront,
    excludedVisible,      // an excluded application shows a window (of any kind, on any display)
    unnamedWindow,        // a window on the captured display names no application
    ownWindowVisible,     // one of our windows is on the captured display and the backend
                          // can neither leave it out nor paint it over
    applicationSwitched,  // another application came to the front between the readings
    frontWindowChanged,   // another window of it, or the front window moved to another display
};

// One reading of the desktop before the picture.
struct DesktopReading {
    std::optional<ScreenWindow> active;   // the active window, none when none is
    std::vector<ScreenDisplay> displays;  // the primary one first
    std::vector<ScreenWindow> windows;    // every window on screen, front to back
};

// What a step captures: the application in front, its window, and the display holding it.
struct CaptureTarget {
    ScreenApp app;
    std::uint32_t activeWindow = 0;
    // The window the owner works in (its title is kept); none when the application shows no
    // window the rules can place.
    std::optional<ScreenWindow> frontWindow;
    ScreenDisplay display;
};

// The desktop around the picture: the windows read just before and just after it (as the
// screenshot carries them), and the active window read just before and just after.
struct GrabReading {
    std::optional<ScreenWindow> activeBefore;
    const Screenshot* shot = nullptr;
    std::optional<ScreenWindow> activeAfter;
    std::vector<ScreenDisplay> displays;
};

// The step has no display to capture (none is connected): a failure, not a skip.
struct NoDisplay {};

namespace CaptureRules {

// Whether `app` is one of the excluded applications, by its id or any of its names, letter
// case aside. An app that names nothing is not excluded by this test (the unnamed-window
// rule keeps it out).
bool excludes(const std::vector<std::string>& excluded, const ScreenApp& app);

// The window the owner works in: the active one while it belongs to `appId` (a dialog with
// focus is what the owner looks at), else the largest main, dialog or utility window of that
// application, the earlier one of equal size.
std::optional<ScreenWindow> frontWindowOf(const std::vector<ScreenWindow>& windows, const std::string& appId,
                                          std::uint32_t active);

// The display holding most of `window`; the primary display when there is one display, no
// window, or the window lies on none; none when there is no primary display.
std::optional<ScreenDisplay> displayFor(const std::vector<ScreenDisplay>& displays,
                                        const std::optional<ScreenWindow>& window);

// Whether `window` shows on `display` (overlaps it by a positive area).
bool onDisplay(const ScreenWindow& window, const ScreenDisplay& display);

// The guards on the front application alone (before anything else is read).
std::optional<CaptureSkip> checkFront(const std::optional<ScreenWindow>& active,
                                      const std::vector<std::string>& excluded);

// The guards on the windows on screen, in the order their statuses take precedence.
std::optional<CaptureSkip> checkWindows(const std::vector<ScreenWindow>& windows, const ScreenDisplay& display,
                                        const std::vector<std::string>& excluded, OwnWindows own);

// What to capture, from a reading before the picture; or why not.
std::variant<CaptureTarget, CaptureSkip, NoDisplay> plan(const DesktopReading& reading,
                                                         const std::vector<std::string>& excluded, OwnWindows own);

// Whether the picture taken for `target` may be kept: the window guards hold on both window
// lists, and the active window, its application and the display holding it are what they were.
std::optional<CaptureSkip> recheck(const CaptureTarget& target, const GrabReading& reading,
                                   const std::vector<std::string>& excluded, OwnWindows own);

// Whether the application in front now is still the target's (the last check before a save).
bool stillInFront(const CaptureTarget& target, const std::optional<ScreenWindow>& active);

}  // namespace CaptureRules
}  // namespace quillory
