// The screen contract against the scripted fake.
#include "fake_screen.h"
#include "screen_contract.h"

#include "core/text/unicode.h"

#include <unistd.h>

namespace quillory::testing {
namespace {

class FakeWorld final : public ScreenWorld {
public:
    FakeWorld() : watcher_(screen_.watcher()) {}

    ScreenSource& screen() override { return screen_; }
    AppSwitchWatcher& watcher() override { return *watcher_; }

    ScreenWindow openWindow(const std::string& windowClass, const std::string& title, const ScreenRect& frame,
                            std::uint32_t rgb) override {
        return open({0, {text::lowercased(windowClass), windowClass, 4242, false}, frame, title}, rgb);
    }
    ScreenWindow openMenu(const std::string& windowClass, const ScreenRect& frame) override {
        return open({0, {text::lowercased(windowClass), windowClass, 4242, false}, frame, "", WindowKind::menu, false},
                    0x404040);
    }
    ScreenWindow openOwnWindow(const ScreenRect& frame) override {
        return open({0, {"quillory", "Quillory", ::getpid(), true}, frame, "Quillory"}, 0x00ff00);
    }
    void activate(std::uint32_t window) override { screen_.activate(window); }
    void holdKeyboard(bool held) override { screen_.setSecureInput(held); }
    bool eventually(const std::function<bool()>& condition) override { return condition(); }

private:
    ScreenWindow open(ScreenWindow window, std::uint32_t rgb) {
        window.id = screen_.addWindow(window, rgb);
        return window;
    }

    FakeScreen screen_;
    std::unique_ptr<AppSwitchWatcher> watcher_;
};

INSTANTIATE_TEST_SUITE_P(Fake, ScreenContract,
                         ::testing::Values(WorldFactory{"scripted", [] { return std::make_unique<FakeWorld>(); }}),
                         worldName);

}  // namespace
}  // namespace quillory::testing
