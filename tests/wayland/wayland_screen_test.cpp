// The Wayland screen layer in a headless Sway that scripts/with-sway starts: outputs,
// windows of real clients (foot, KeePassXC, bare windows with and without an application
// id), screenshots with their pixels, and application switches.
#include "platform/wayland/wayland_screen.h"

#include "support/switch_log.h"
#include "wayland/sway_clients.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <string>
#include <vector>

namespace quillory::wayland {
namespace {

using namespace std::chrono_literals;
using quillory::testing::bare;
using quillory::testing::Clients;
using quillory::testing::eventually;
using quillory::testing::swaymsg;

std::optional<ScreenWindow> windowTitled(ScreenSource& screen, const std::string& title) {
    for (auto& w : screen.windows())
        if (w.title == title) return w;
    return std::nullopt;
}

class WaylandScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no Wayland display: run under scripts/with-sway";
        screen_ = openScreen();
        ASSERT_FALSE(screen_->unavailableReason()) << *screen_->unavailableReason();
    }

    ScreenSource& screen() { return *screen_; }

    Clients clients_;
    std::unique_ptr<ScreenSource> screen_;
};

TEST_F(WaylandScreenTest, TheCompositorOffersEveryGlobalTheLayerNeeds) {
    const WaylandGlobals globals = probeGlobals();
    EXPECT_TRUE(globals.complete());
    EXPECT_TRUE(globals.missing().empty());

    const WaylandGlobals nobody = probeGlobals("no-such-wayland-display");
    EXPECT_FALSE(nobody.connected);
    EXPECT_FALSE(nobody.complete());
    WaylandScreenOptions options;
    options.display = "no-such-wayland-display";
    auto unreachable = openScreen(options);
    EXPECT_TRUE(unreachable->unavailableReason());
    EXPECT_TRUE(unreachable->displays().empty());
    EXPECT_THROW(unreachable->windows(), ScreenError);
    EXPECT_THROW(unreachable->screenshot({}), ScreenError);
}

TEST_F(WaylandScreenTest, TheOutputIsListedWithItsNameAndLogicalFrame) {
    const auto displays = screen().displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].name, "HEADLESS-1");
    EXPECT_EQ(displays[0].frame, (ScreenRect{0, 0, 1920, 1080}));
    EXPECT_TRUE(displays[0].primary);
    EXPECT_NE(displays[0].id, 0u);
    // The id follows the name, not the connection.
    EXPECT_EQ(openScreen()->displays().at(0).id, displays[0].id);
}

TEST_F(WaylandScreenTest, FootIsReadWithItsApplicationIdAndTitle) {
    clients_.start({"foot", "--title", "quillory notes", "sh", "-c", "while :; do date; sleep 1; done"});
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "quillory notes").has_value(); }));
    const ScreenWindow foot = *windowTitled(screen(), "quillory notes");
    EXPECT_EQ(foot.app.id, "foot");  // the desktop entry foot.desktop
    EXPECT_EQ(foot.app.name, "Foot");
    EXPECT_FALSE(foot.app.ours);
    EXPECT_TRUE(foot.isApplicationWindow());
    EXPECT_EQ(foot.frame, (ScreenRect{0, 0, 1920, 1080}));
    ASSERT_TRUE(eventually([&] {
        const auto front = screen().frontWindow();
        return front && front->id == foot.id;
    }));

    const Screenshot shot = screen().screenshot(screen().displays().at(0));
    EXPECT_TRUE(shot.showedAnyOf({"foot"}));
}

TEST_F(WaylandScreenTest, AScreenshotHoldsTheOutputsPixelsAndTheWindowsAroundIt) {
    // Two windows stacked: the picture must come the right way up.
    bare(clients_, "blue window", 0x2060c0, "org.example.Blue");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "blue window").has_value(); }));
    swaymsg("splitv");
    bare(clients_, "red window", 0xc04020, "org.example.Red");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "red window").has_value(); }));
    const auto display = screen().displays().at(0);
    Screenshot shot;
    const auto colourAt = [&](int x, int y) {
        const std::uint8_t* p = shot.image.pixels.data() + std::size_t(y) * shot.image.stride + std::size_t(x) * 4;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    // The first frames may still show the desktop: wait for the windows' colours.
    ASSERT_TRUE(eventually([&] {
        shot = screen().screenshot(display);
        return colourAt(960, 270) == 0x2060c0 && colourAt(960, 810) == 0xc04020;
    })) << std::hex << colourAt(960, 270) << " above " << colourAt(960, 810);
    EXPECT_EQ(shot.image.width, 1920);
    EXPECT_EQ(shot.image.height, 1080);
    EXPECT_TRUE(shot.image.view().isValid());
    EXPECT_TRUE(shot.showedAnyOf({"org.example.blue"}));
    EXPECT_FALSE(shot.showedAnyOf({"org.example.green"}));
    ASSERT_EQ(shot.windowsBefore.size(), 2u);
    EXPECT_EQ(shot.windowsBefore.front().title, "red window");  // the active one
    // Without a desktop entry the id is the application id in lower case, as on X11, and the
    // id as the window gave it is kept among its names.
    EXPECT_EQ(shot.windowsBefore.front().app.id, "org.example.red");
    EXPECT_EQ(shot.windowsBefore.front().app.names, std::vector<std::string>{"org.example.Red"});
    EXPECT_EQ(shot.windowsAfter.size(), 2u);
}

TEST_F(WaylandScreenTest, AWindowThatNamesNoApplicationHasNoId) {
    bare(clients_, "nameless", 0x40a040);
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "nameless").has_value(); }));
    const ScreenWindow w = *windowTitled(screen(), "nameless");
    EXPECT_EQ(w.app.id, "");
    EXPECT_EQ(w.app.name, "");
    EXPECT_FALSE(w.app.ours);
    const auto front = screen().frontWindow();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->app.id, "");
}

// Where our window lies on its output is not known, so the screenshots neither leave it out
// nor paint it over: the capture step waits while it is on the display.
TEST_F(WaylandScreenTest, OurOwnWindowsAreKnownByTheirApplicationId) {
    EXPECT_EQ(screen().ownWindows(), OwnWindows::shown);
    bare(clients_, "other window", 0xe0e020, "org.example.Other");
    bare(clients_, "own window", 0xff00ff, "quillory");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "own window").has_value(); }));
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "other window").has_value(); }));
    EXPECT_TRUE(windowTitled(screen(), "own window")->app.ours);
    EXPECT_FALSE(windowTitled(screen(), "other window")->app.ours);
}

TEST_F(WaylandScreenTest, WindowsListTheActiveOneFirstAndDropClosedOnes) {
    bare(clients_, "alpha", 0x102030, "alpha");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "alpha").has_value(); }));
    bare(clients_, "beta", 0x302010, "beta");
    const auto firstTitle = [&] {
        const auto list = screen().windows();
        return list.empty() ? std::string() : list.front().title;
    };
    ASSERT_TRUE(eventually([&] { return firstTitle() == "beta"; }));
    EXPECT_EQ(screen().windows().size(), 2u);
    swaymsg("[app_id=alpha] focus");
    EXPECT_TRUE(eventually([&] { return firstTitle() == "alpha"; }));
    clients_.stopLast();
    EXPECT_TRUE(eventually([&] { return !windowTitled(screen(), "beta"); }));
}

TEST_F(WaylandScreenTest, KeePassXCShowsUpWithItsApplicationId) {
    clients_.start({"keepassxc"}, {"QT_QPA_PLATFORM=wayland"});
    const auto keepass = [&]() -> std::optional<ScreenWindow> {
        for (auto& w : screen().windows())
            if (w.app.id == "org.keepassxc.KeePassXC") return w;
        return std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return keepass().has_value(); }, 30s));
    EXPECT_EQ(keepass()->app.name, "KeePassXC");
    const Screenshot shot = screen().screenshot(screen().displays().at(0));
    EXPECT_TRUE(shot.showedAnyOf({"org.keepassxc.KeePassXC"}));
}

TEST_F(WaylandScreenTest, TheWatcherReportsEachSwitchOfApplication) {
    bare(clients_, "first", 0x101010, "first.app");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "first").has_value(); }));
    auto watcher = openAppSwitchWatcher();
    quillory::testing::SwitchLog switches(*watcher);
    bare(clients_, "second", 0x202020, "second.app");
    EXPECT_TRUE(eventually([&] { return switches.ids() == std::vector<std::string>{"second.app"}; }));
    bare(clients_, "second again", 0x202020, "second.app");  // the same application: no switch
    ASSERT_TRUE(eventually([&] { return screen().frontWindow()->title == "second again"; }));
    swaymsg("[title=\"^first$\"] focus");
    EXPECT_TRUE(eventually([&] { return switches.ids() == std::vector<std::string>{"second.app", "first.app"}; }));
}

}  // namespace
}  // namespace quillory::wayland
