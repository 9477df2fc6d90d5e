// A scripted screen for tests of everything that records: displays, windows front to back,
// the active window, secure entry, display sleep and screenshots, changed by the test as a
// desktop would change them. Its watcher reports application switches by the same rule as
// the X11 watcher. The contract suite (screen_contract.h) holds it and the X11 screen to the
// same behaviour.
#pragma once

#include "core/capture/screen_source.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillory::testing {

// Threads: every member may be called from any thread (one mutex). Scripted switches reach
// the watcher's observers synchronously on the thread that calls activate(); never call
// the screen's scripting members from inside an observer that the same call runs.
class FakeScreen : public ScreenSource {
public:
    // One primary display, "screen", of 1920x1080 at the origin; no windows.
    FakeScreen();

    // --- Scripting -------------------------------------------------------------------------
    void setDisplays(std::vector<ScreenDisplay> displays);
    // Puts a window on screen in front of the others and returns its id (the window's own
    // when it has one). Its area shows `rgb` in screenshots (our own windows show the cover
    // colour instead). Opening a window does not activate it.
    std::uint32_t addWindow(ScreenWindow window, std::uint32_t rgb = 0x808080);
    void removeWindow(std::uint32_t id);
    void moveWindow(std::uint32_t id, const ScreenRect& frame);
    // Raises the window and makes it the active one; the watcher's observers hear of it when
    // it is a switch (AppSwitchWatcher::isSwitch).
    void activate(std::uint32_t id);
    // No window is active (the desktop has focus).
    void deactivate();
    // Opens `window` and activates it; none: deactivate().
    void setFront(std::optional<ScreenWindow> window);
    void setSecureInput(bool active);
    // XWayland cannot be asked, for this reason (the keyboard then counts as held); none: it can.
    void setXwaylandTrouble(std::optional<XwaylandTrouble> trouble);
    void setDisplayAsleep(bool asleep);
    // What screenshots do about this process's windows (painted over, as on X11, unless set).
    void setOwnWindows(OwnWindows own);
    // A reason makes the screen unavailable, as a Wayland session or a lost display does.
    void setUnavailable(std::optional<std::string> reason);
    // Replaces the painted picture: the function gets the display and returns the full-size
    // picture (the screen shrinks it to at most maxImageWidth).
    void setPainter(std::function<ScreenImage(const ScreenDisplay&)> painter);
    // Runs once, inside the next screenshot, after the windows before the grab were read and
    // before the picture is taken: what happens on screen during a grab.
    void duringNextGrab(std::function<void(FakeScreen&)> change);
    // The next screenshot throws ScreenError with this sentence.
    void failNextScreenshot(std::string sentence);
    // The next screenshot is refused because the screen locked meanwhile: it throws ScreenLocked.
    void lockDuringNextScreenshot();
    // The next `count` requests of this kind go unanswered: they throw ScreenNotAnswering from
    // `server`, whose advice is fakeAdvice. Window readings are frontWindow(), windows() and
    // displays().
    void missReplies(ScreenRequest request, int count, std::string server = "the desktop");
    static constexpr const char* fakeAdvice = "Restart the desktop.";

    // --- What was asked --------------------------------------------------------------------
    int screenshotsTaken() const;
    // Requests that went unanswered as missReplies() said.
    int repliesMissed() const;
    int secureInputProbes() const;
    // Whether anyone observes the watcher.
    bool watched() const { return !observers_.empty(); }

    // Reports the switches scripted through activate(). The watcher must not outlive the
    // screen.
    std::unique_ptr<AppSwitchWatcher> watcher();

    // --- ScreenSource ----------------------------------------------------------------------
    std::optional<std::string> unavailableReason() override;
    std::vector<ScreenDisplay> displays() override;
    std::vector<ScreenWindow> windows() override;
    std::optional<ScreenWindow> frontWindow() override;
    Screenshot screenshot(const ScreenDisplay& display) override;
    bool secureInputActive() override;
    std::optional<XwaylandTrouble> xwaylandTrouble() override;
    bool displayAsleep() override;
    OwnWindows ownWindows() const override;

private:
    class Watcher;
    struct Placed {
        ScreenWindow window;
        std::uint32_t rgb = 0;
    };

    void checkAvailable() const;
    // Throws when a reply of this kind is to be missed now (under mutex_).
    void answerOrMiss(ScreenRequest request);
    ScreenImage paint(const ScreenDisplay& display) const;
    std::optional<ScreenApp> frontApp() const;

    mutable std::mutex mutex_;
    std::vector<ScreenDisplay> displays_;
    std::vector<Placed> windows_;  // front to back
    std::optional<std::uint32_t> active_;
    bool secureInput_ = false;
    std::optional<XwaylandTrouble> trouble_;
    bool asleep_ = false;
    OwnWindows own_ = OwnWindows::paintedOver;
    std::optional<std::string> unavailable_;
    std::function<ScreenImage(const ScreenDisplay&)> painter_;
    std::function<void(FakeScreen&)> duringGrab_;
    std::optional<std::string> failure_;
    bool lockedForNext_ = false;
    std::map<ScreenRequest, int> toMiss_;
    std::string silentServer_;
    int missed_ = 0;
    std::uint32_t nextId_ = 0x100;
    int screenshots_ = 0;
    int probes_ = 0;

    // The watcher's state: observers and the application last reported.
    AppSwitchObservers observers_;
    bool watching_ = false;
    std::optional<ScreenApp> lastApp_;
};

}  // namespace quillory::testing
