// The screen contract against the launcher's Xvfb with openbox.
#include "platform/x11/x11_screen.h"
#include "screen_contract.h"
#include "x11_session.h"

#include "core/text/unicode.h"

#include <cstdlib>

namespace quillory::testing {
namespace {

class X11World final : public ScreenWorld {
public:
    // The identities have no folders and no languages, so applications are named only from window
    // hints. The screen and the watcher are opened from the same options.
    X11World() {
        x11::X11ScreenOptions options;
        options.identities = std::make_shared<AppIdentities>(std::vector<std::filesystem::path>{},
                                                             std::vector<std::string>{});
        screen_ = x11::openScreen(options);
        watcher_ = x11::openAppSwitchWatcher(options);
    }
    ScreenSource& screen() override { return *screen_; }
    AppSwitchWatcher& watcher() override { return *watcher_; }

    ScreenWindow openWindow(const std::string& windowClass, const std::string& title, const ScreenRect& frame,
                            std::uint32_t rgb) override {
        // The instance is the lower-cased class, the same form an id takes when no entry matches.
        return open({frame, rgb, true, text::lowercased(windowClass), windowClass, title, false});
    }
    ScreenWindow openMenu(const std::string& windowClass, const ScreenRect& frame) override {
        // The menu is unmanaged, has no title, and carries the popup-menu window type.
        return open({frame, 0x404040, false, text::lowercased(windowClass), windowClass, "", false,
                     "_NET_WM_WINDOW_TYPE_POPUP_MENU"});
    }
    // Only the frame, colour and managed flag are given; the other spec fields keep their
    // defaults.
    ScreenWindow openOwnWindow(const ScreenRect& frame) override { return open({frame, 0x00ff00, true}); }

    void activate(std::uint32_t window) override { testing::activate(window); }

    // Asking to hold the keyboard again keeps the current grab instead of taking a second one.
    // Releasing destroys the grab.
    void holdKeyboard(bool held) override {
        if (held && !keyboard_) {
            keyboard_ = std::make_unique<KeyboardGrab>();
        } else if (!held) {
            keyboard_.reset();
        }
    }

    bool eventually(const std::function<bool()>& condition) override { return waitUntil(condition); }

private:
    // The TestWindow stays in windows_ so it lives as long as the world. The call throws if the
    // screen never lists the window.
    ScreenWindow open(const WindowSpec& spec) {
        windows_.push_back(std::make_unique<TestWindow>(spec));
        const std::uint32_t id = windows_.back()->id();
        std::optional<ScreenWindow> found;
        waitUntil([&] { return (found = findWindow(screen_->windows(), id)).has_value(); });
        if (!found) throw std::runtime_error("a test window is not listed");
        return *found;
    }

    std::unique_ptr<ScreenSource> screen_;
    std::unique_ptr<AppSwitchWatcher> watcher_;
    std::vector<std::unique_ptr<TestWindow>> windows_;
    std::unique_ptr<KeyboardGrab> keyboard_;
};

std::unique_ptr<ScreenWorld> makeWorld() {
    // With no DISPLAY set, nullptr is returned and no X11World is built.
    if (!std::getenv("DISPLAY")) return nullptr;
    return std::make_unique<X11World>();
}

INSTANTIATE_TEST_SUITE_P(X11, ScreenContract, ::testing::Values(WorldFactory{"xvfb", makeWorld}), worldName);

}  // namespace
}  // namespace quillory::testing
