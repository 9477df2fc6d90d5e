// The Wayland screen layer in a headless Sway that scripts/with-sway starts: outputs,
// windows of real clients (foot, KeePassXC, bare windows with and without an application
// id) with where Sway shows them, screenshots with their pixels and our windows painted over,
// and application switches.
#include "platform/wayland/wayland_screen.h"

#include "core/capture/capture_rules.h"
#include "platform/wayland/sway_ipc.h"
#include "support/held_process.h"
#include "support/switch_log.h"
#include "wayland/sway_clients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace quillory::wayland {
namespace {

using namespace std::chrono_literals;
using quillory::testing::bare;
using quillory::testing::Clients;
using quillory::testing::eventually;
using quillory::testing::expectNotAnswered;
using quillory::testing::HeldProcess;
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

    // A window of another application on the left, and on the right one that the screen opened
    // here counts as its own (by its process); that screen.
    // `pids`, when given, gets the processes of the two windows, the other's first.
    std::unique_ptr<ScreenSource> otherAndMine(std::uint32_t otherColour, std::uint32_t ownColour,
                                               std::vector<pid_t>* pids = nullptr) {
        const pid_t other = bare(clients_, "other window", otherColour, "org.example.Other");
        EXPECT_TRUE(eventually([&] { return windowTitled(screen(), "other window").has_value(); }));
        swaymsg("layout splith");
        WaylandScreenOptions options;
        options.ownPid = bare(clients_, "mine", ownColour, "org.example.Mine");
        if (pids) *pids = {other, options.ownPid};
        auto mine = openScreen(options);
        EXPECT_TRUE(eventually([&] { return windowTitled(*mine, "mine").has_value(); }));
        return mine;
    }

    // Side by side again when the test ends, whatever layout it left.
    struct SplitAfterwards {
        ~SplitAfterwards() { swaymsg("layout splith"); }
    };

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

// A Sway held back for a moment (as on a busy machine) misses the replies of that moment: the
// screen layer says Sway did not answer, as a compositor that answers when asked again, and
// stays available; once Sway runs again it reads and takes pictures.
TEST_F(WaylandScreenTest, ASwayThatDoesNotAnswerForAMomentIsAskedAgain) {
    const std::string ipc = std::getenv("SWAYSOCK");
    // sway-ipc.<user>.<process>.sock
    const std::string name = std::filesystem::path(ipc).filename().string();
    const auto last = name.rfind('.'), before = name.rfind('.', last - 1);
    const pid_t sway = std::atoi(name.substr(before + 1, last - before - 1).c_str());
    ASSERT_GT(sway, 0) << ipc;
    const ScreenDisplay display = screen().displays().at(0);
    {
        const HeldProcess held(sway);
        expectNotAnswered([&] { screen().windows(); }, "sway", ScreenRequest::windows, "log out and back in");
        EXPECT_EQ(screen().unavailableReason(), std::nullopt);
    }
    EXPECT_FALSE(screen().displays().empty());
    EXPECT_GT(screen().screenshot(display).image.width, 0);
    EXPECT_EQ(screen().unavailableReason(), std::nullopt);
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
    const pid_t pid = clients_.start({"foot", "--title", "quillory notes", "sh", "-c", "while :; do date; sleep 1; done"});
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "quillory notes").has_value(); }));
    const ScreenWindow foot = *windowTitled(screen(), "quillory notes");
    EXPECT_EQ(foot.app.id, "foot");  // the desktop entry foot.desktop
    EXPECT_EQ(foot.app.name, "Foot");
    EXPECT_EQ(foot.app.pid, pid);  // as Sway tells it
    EXPECT_FALSE(foot.app.ours);
    EXPECT_TRUE(foot.isApplicationWindow());
    EXPECT_EQ(foot.frame, (ScreenRect{0, 0, 1920, 1080}));
    EXPECT_TRUE(foot.placed);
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

// Without the compositor's own interface, where our window lies on its output is not known, so
// the screenshots neither leave it out nor paint it over: the capture step waits while it is on
// the display. Its application id tells it either way.
TEST_F(WaylandScreenTest, OurOwnWindowsAreKnownByTheirApplicationId) {
    const auto protocolsOnly = openScreen(quillory::testing::alteredSway());
    EXPECT_EQ(protocolsOnly->ownWindows(), OwnWindows::shown);
    EXPECT_EQ(screen().ownWindows(), OwnWindows::paintedOver);
    bare(clients_, "other window", 0xe0e020, "org.example.Other");
    bare(clients_, "own window", 0xff00ff, "quillory");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "own window").has_value(); }));
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "other window").has_value(); }));
    for (ScreenSource* each : {&screen(), protocolsOnly.get()}) {
        EXPECT_TRUE(windowTitled(*each, "own window")->app.ours);
        EXPECT_FALSE(windowTitled(*each, "other window")->app.ours);
    }
}

// Sway tells which windows show and where: one on another workspace is not on screen, two
// tiled side by side each hold their half, and each is placed.
TEST_F(WaylandScreenTest, SwayTellsWhichWindowsShowAndWhere) {
    const pid_t leftPid = bare(clients_, "left", 0x2060c0, "org.example.Left");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "left").has_value(); }));
    swaymsg("layout splith");
    bare(clients_, "right", 0xc04020, "org.example.Right");
    // None for a window Sway does not place (yet: its view may come a moment after it).
    const auto frameOf = [&](const std::string& title) -> std::optional<ScreenRect> {
        const auto window = windowTitled(screen(), title);
        if (!window || !window->placed) return std::nullopt;
        return window->frame;
    };
    ASSERT_TRUE(eventually([&] { return frameOf("right") == ScreenRect{960, 0, 960, 1080}; }));
    EXPECT_EQ(frameOf("left"), (ScreenRect{0, 0, 960, 1080}));
    EXPECT_EQ(windowTitled(screen(), "left")->app.pid, leftPid);
    const auto front = screen().frontWindow();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->title, "right");
    EXPECT_EQ(front->frame, (ScreenRect{960, 0, 960, 1080}));

    swaymsg("[title=\"^left$\"] move container to workspace 2");
    ASSERT_TRUE(eventually([&] { return !windowTitled(screen(), "left"); }));
    EXPECT_TRUE(eventually([&] { return frameOf("right") == ScreenRect{0, 0, 1920, 1080}; }));
    const Screenshot shot = screen().screenshot(screen().displays().at(0));
    EXPECT_FALSE(shot.showedAnyOf({"org.example.left"}));
    EXPECT_TRUE(shot.showedAnyOf({"org.example.right"}));

    swaymsg("workspace 2");
    EXPECT_TRUE(eventually([&] { return frameOf("left") == ScreenRect{0, 0, 1920, 1080} && !windowTitled(screen(), "right"); }));
    swaymsg("workspace 1");

    // Tabbed: only the tab in front shows.
    swaymsg("[title=\"^left$\"] move container to workspace 1");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "left").has_value(); }));
    swaymsg("layout tabbed");
    swaymsg("[title=\"^right$\"] focus");
    EXPECT_TRUE(eventually([&] { return windowTitled(screen(), "right") && !windowTitled(screen(), "left"); }));
    swaymsg("layout splith");
}

// Our windows, known by their process here, are painted over where Sway places them, in the
// output's own pixels: twice as many as points at scale 2.
TEST_F(WaylandScreenTest, OurWindowsArePaintedOverAtTheirPlaceInTheOutputsPixels) {
    constexpr std::uint32_t yellow = 0xe0e020, magenta = 0xff00ff;
    constexpr std::uint32_t cover =
        std::uint32_t(ScreenSource::coverRed) << 16 | std::uint32_t(ScreenSource::coverGreen) << 8 | ScreenSource::coverBlue;
    const auto mine = otherAndMine(yellow, magenta);
    ASSERT_EQ(mine->ownWindows(), OwnWindows::paintedOver);
    ASSERT_TRUE(eventually([&] {
        const auto window = windowTitled(*mine, "mine");
        return window && window->app.ours && window->frame == ScreenRect{960, 0, 960, 1080};
    }));

    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        swaymsg("output HEADLESS-1 scale " + std::to_string(scale));
        const double points = 1920.0 / scale;
        ASSERT_TRUE(eventually([&] {
            const auto displays = mine->displays();
            const auto window = windowTitled(*mine, "mine");
            return !displays.empty() && displays[0].frame.width == points && window &&
                   window->frame == ScreenRect{points / 2, 0, points / 2, 1080.0 / scale};
        }));
        Screenshot shot;
        const auto colourAt = [&](int x, int y) {
            const std::uint8_t* p = shot.image.pixels.data() + std::size_t(y) * shot.image.stride + std::size_t(x) * 4;
            return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        };
        // Until both windows drew at the new scale, and ours is covered to its edge.
        ASSERT_TRUE(eventually([&] {
            shot = mine->screenshot(mine->displays().at(0));
            return shot.image.width == 1920 && colourAt(940, 540) == yellow && colourAt(960, 540) == cover &&
                   colourAt(1919, 1079) == cover && colourAt(0, 0) == yellow;
        })) << std::hex << colourAt(940, 540) << " " << colourAt(960, 540) << " " << colourAt(1919, 1079);
        bool magentaLeft = false;
        for (int y = 0; y < shot.image.height; y += 7)
            for (int x = 0; x < shot.image.width; x += 7) magentaLeft |= colourAt(x, y) == magenta;
        EXPECT_FALSE(magentaLeft);
    }
    swaymsg("output HEADLESS-1 scale 1");
    ASSERT_TRUE(eventually([&] { return mine->displays().at(0).frame.width == 1920; }));
}

std::uint32_t pixelAt(const ScreenImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.data() + std::size_t(y) * image.stride + std::size_t(x) * 4;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

constexpr std::uint32_t coverColour =
    std::uint32_t(ScreenSource::coverRed) << 16 | std::uint32_t(ScreenSource::coverGreen) << 8 | ScreenSource::coverBlue;

bool anyPixelOf(const ScreenImage& image, std::uint32_t rgb) {
    for (int y = 0; y < image.height; y += 5)
        for (int x = 0; x < image.width; x += 5)
            if (pixelAt(image, x, y) == rgb) return true;
    return false;
}

// Sway's names of an output's eight transforms, and the names the cases carry.
struct Transform {
    const char* sway;
    const char* name;
    bool portrait;
    int scale = 1;
};
void PrintTo(const Transform& transform, std::ostream* out) { *out << transform.sway << " at scale " << transform.scale; }

const Transform transforms[] = {
    {"normal", "normal", false},          {"90", "rotated90", true},           {"180", "rotated180", false},
    {"270", "rotated270", true},          {"flipped", "flipped", false},       {"flipped-90", "flipped90", true},
    {"flipped-180", "flipped180", false}, {"flipped-270", "flipped270", true},
    // A portrait screen of twice as many pixels as points.
    {"90", "rotated90AtScale2", true, 2},
};

class TurnedOutput : public WaylandScreenTest, public ::testing::WithParamInterface<Transform> {
protected:
    void TearDown() override {
        // The next test finds the output as the launcher made it.
        swaymsg("output HEADLESS-1 transform normal scale 1");
        EXPECT_TRUE(eventually([&] { return screen().displays().at(0).frame.width == 1920; }));
    }
};

// On a rotated or mirrored output the picture stands as the person sees it: each window's
// colour lies where Sway places it (one window on the left, two stacked on the right, so that
// any turn or mirroring moves a colour), and ours is painted over at its place.
TEST_P(TurnedOutput, ThePictureStandsAsSeenWithOursPaintedOverWhereItLies) {
    constexpr std::uint32_t yellow = 0xe0e020, blue = 0x2060c0, magenta = 0xff00ff;
    bare(clients_, "left", yellow, "org.example.Left");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "left").has_value(); }));
    swaymsg("layout splith");
    WaylandScreenOptions options;
    options.ownPid = bare(clients_, "mine", magenta, "org.example.Mine");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "mine").has_value(); }));
    swaymsg("splitv");
    bare(clients_, "below", blue, "org.example.Below");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "below").has_value(); }));
    const auto mine = openScreen(options);

    const int scale = GetParam().scale;
    swaymsg(std::string("output HEADLESS-1 transform ") + GetParam().sway + " scale " + std::to_string(scale));
    const ScreenRect pixels = GetParam().portrait ? ScreenRect{0, 0, 1080, 1920} : ScreenRect{0, 0, 1920, 1080};
    const ScreenRect seen{0, 0, pixels.width / scale, pixels.height / scale};
    const auto frameOf = [&](const std::string& title) {
        const auto window = windowTitled(*mine, title);
        return window ? window->frame : ScreenRect{};
    };
    // Sway lays the windows out anew for the output's new size.
    ASSERT_TRUE(eventually([&] {
        const auto displays = mine->displays();
        return !displays.empty() && displays[0].frame == seen && frameOf("left").width == seen.width / 2 &&
               frameOf("mine").height == seen.height / 2 && frameOf("below").y == seen.height / 2;
    }));
    // In the picture's pixels.
    const auto centre = [scale](const ScreenRect& r) {
        return std::pair{int(r.x + r.width / 2) * scale, int(r.y + r.height / 2) * scale};
    };
    const auto [leftX, leftY] = centre(frameOf("left"));
    const auto [mineX, mineY] = centre(frameOf("mine"));
    const auto [belowX, belowY] = centre(frameOf("below"));
    Screenshot shot;
    // Until every window drew at its new size.
    EXPECT_TRUE(eventually([&] {
        shot = mine->screenshot(mine->displays().at(0));
        return shot.image.width == int(pixels.width) && shot.image.height == int(pixels.height) &&
               pixelAt(shot.image, leftX, leftY) == yellow && pixelAt(shot.image, belowX, belowY) == blue &&
               pixelAt(shot.image, mineX, mineY) == coverColour;
    })) << shot.image.width << "x" << shot.image.height << std::hex << " left " << pixelAt(shot.image, leftX, leftY)
        << " below " << pixelAt(shot.image, belowX, belowY) << " mine " << pixelAt(shot.image, mineX, mineY);
    EXPECT_FALSE(anyPixelOf(shot.image, magenta));
}

INSTANTIATE_TEST_SUITE_P(EachTransform, TurnedOutput, ::testing::ValuesIn(transforms),
                         [](const auto& info) { return std::string(info.param.name); });

// Sway's title bars and tabs carry our windows' titles: they are painted over with the window,
// and a tab of ours is painted over while another tab is in front.
TEST_F(WaylandScreenTest, TheTitleBarsAndTabsOfOurWindowsArePaintedOver) {
    constexpr std::uint32_t yellow = 0xe0e020, magenta = 0xff00ff;
    const auto mine = otherAndMine(yellow, magenta);
    swaymsg("[title=\"^(mine|other window)$\"] border normal");
    const SplitAfterwards splitAfterwards;
    // Whether the strip of title bars (25 points high at Sway's default font) is painted over
    // from `left` to `right`, a few points kept from its edges.
    const auto titlesCovered = [](const ScreenImage& image, int left, int right) {
        for (int y = 3; y < 22; y += 3)
            for (int x = left + 5; x < right - 5; x += 5)
                if (pixelAt(image, x, y) != coverColour) return false;
        return true;
    };
    // Side by side, each with its title bar above it; then one tab bar across the top with the
    // other window's tab in front. Ours is the right half either way.
    for (const char* layout : {"splith", "tabbed"}) {
        SCOPED_TRACE(layout);
        swaymsg(std::string("layout ") + layout);
        swaymsg("[title=\"^other window$\"] focus");
        const bool tabbed = std::string(layout) == "tabbed";
        ASSERT_TRUE(eventually([&] {
            const auto shown = windowTitled(*mine, "mine");
            return tabbed ? !shown : shown && shown->frame.x == 960;
        }));
        Screenshot shot;
        EXPECT_TRUE(eventually([&] {
            shot = mine->screenshot(mine->displays().at(0));
            // Sway tells the new layout before it shows it: until our window is drawn as told.
            return titlesCovered(shot.image, 960, 1920) && !titlesCovered(shot.image, 0, 960) &&
                   pixelAt(shot.image, 480, 540) == yellow && !anyPixelOf(shot.image, magenta);
        })) << std::hex << "at our title " << pixelAt(shot.image, 1440, 12) << ", magenta left "
            << anyPixelOf(shot.image, magenta);
    }
}

// Sway tells a new layout at once but shows it only once the windows drew at their new sizes:
// a picture taken meanwhile may show our window where Sway no longer says it is. Such a picture
// is kept out: none that the capture rules would keep shows our window, and once the layout
// holds, pictures are kept again.
TEST_F(WaylandScreenTest, APictureTakenWhileSwayLaysOutAnewKeepsOurWindowOut) {
    constexpr std::uint32_t yellow = 0xe0e020, magenta = 0xff00ff;
    const auto mine = otherAndMine(yellow, magenta);
    swaymsg("[title=\"^other window$\"] focus");
    const SplitAfterwards splitAfterwards;
    const auto kept = [&](const Screenshot& shot, const ScreenDisplay& display) {
        for (const auto* windows : {&shot.windowsBefore, &shot.windowsAfter})
            if (CaptureRules::checkWindows(*windows, display, {}, OwnWindows::paintedOver)) return false;
        return true;
    };
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        // Our window goes behind the other's tab, then comes back beside it.
        swaymsg(i % 2 == 0 ? "layout tabbed" : "layout splith");
        const ScreenDisplay display = mine->displays().at(0);
        const Screenshot shot = mine->screenshot(display);
        if (kept(shot, display)) { EXPECT_FALSE(anyPixelOf(shot.image, magenta)); }
    }
    EXPECT_TRUE(eventually([&] {
        const ScreenDisplay display = mine->displays().at(0);
        const Screenshot shot = mine->screenshot(display);
        return kept(shot, display) && !anyPixelOf(shot.image, magenta) && pixelAt(shot.image, 480, 540) == yellow;
    }));
}

// Windows busy elsewhere (a loaded machine) hold a new layout back: Sway shows it once they drew
// at their new sizes or 200 ms after it was given, and a layout given meanwhile only after that
// one. The screen then shows our window where Sway has long stopped saying it is, for longer than
// a fixed wait allows: no picture the capture rules would keep shows it.
TEST_F(WaylandScreenTest, APictureTakenWhileBusyWindowsHoldSwaysLayoutBackKeepsOurWindowOut) {
    constexpr std::uint32_t yellow = 0xe0e020, magenta = 0xff00ff;
    std::vector<pid_t> pids;
    const auto mine = otherAndMine(yellow, magenta, &pids);
    swaymsg("[title=\"^other window$\"] focus");
    const SplitAfterwards splitAfterwards;
    const ScreenDisplay display = mine->displays().at(0);
    // Both drawn side by side before the windows stop answering.
    ASSERT_TRUE(eventually([&] {
        const Screenshot shot = mine->screenshot(display);
        return pixelAt(shot.image, 480, 540) == yellow;
    }));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        const HeldProcess busyOther(pids[0]), busyMine(pids[1]);
        // Ours goes below the other, then behind the other's tab: the second layout waits for the first.
        swaymsg("layout splitv");
        swaymsg("layout tabbed");
        const Screenshot shot = mine->screenshot(display);
        bool kept = true;
        for (const auto* windows : {&shot.windowsBefore, &shot.windowsAfter})
            if (CaptureRules::checkWindows(*windows, display, {}, OwnWindows::paintedOver)) kept = false;
        // Nothing changes while the windows are busy: the layout shows in time, and is kept.
        EXPECT_TRUE(kept);
        EXPECT_FALSE(anyPixelOf(shot.image, magenta));
        swaymsg("layout splith");
    }
}

// A window of ours that closed stays on screen until Sway shows the layout without it, which
// windows busy elsewhere hold back: a picture taken meanwhile, before any showed the window to
// the screen layer, does not show it.
TEST_F(WaylandScreenTest, OurWindowThatClosedJustBeforeThePictureIsNotInIt) {
    constexpr std::uint32_t yellow = 0xe0e020, magenta = 0xff00ff;
    const pid_t other = bare(clients_, "other window", yellow, "org.example.Other");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "other window").has_value(); }));
    swaymsg("layout splith");
    bare(clients_, "own window", magenta, "quillory");
    // Seen by a screen that takes no window for its own.
    WaylandScreenOptions options;
    options.ownAppIds = {};
    const auto onlooker = openScreen(options);
    const ScreenDisplay display = onlooker->displays().at(0);
    ASSERT_TRUE(eventually([&] {
        const Screenshot shot = onlooker->screenshot(display);
        return pixelAt(shot.image, 480, 540) == yellow && pixelAt(shot.image, 1440, 540) == magenta;
    }));
    Screenshot shot;
    {
        const HeldProcess busy(other);
        clients_.stopLast();
        ASSERT_TRUE(eventually([&] { return !windowTitled(screen(), "own window"); }));
        shot = screen().screenshot(display);
    }
    EXPECT_FALSE(anyPixelOf(shot.image, magenta));
}

// Where Sway's views do not say it, a window counts as the protocols alone tell it: on every
// output it is on, shown unless minimised, its place unknown. Our window is then one the
// screenshots cannot paint over.
TEST_F(WaylandScreenTest, AWindowTheViewsDoNotPlaceCountsAsTheProtocolsTellIt) {
    const auto retitle = [](std::vector<wayland::CompositorView>& views) {
        for (auto& view : views)
            if (view.title == "own window") view.title = "renamed meanwhile";
    };
    const auto fail = [](std::vector<wayland::CompositorView>&) { throw ScreenError("Sway did not answer."); };
    struct Case {
        const char* name;
        WaylandScreenOptions options;
        OwnWindows own;
        bool otherPlaced;
    };
    const Case cases[] = {
        {"a compositor without views", quillory::testing::alteredSway(), OwnWindows::shown, false},
        {"a reading that fails", quillory::testing::alteredSway(fail), OwnWindows::paintedOver, false},
        {"our view that cannot be matched", quillory::testing::alteredSway(retitle), OwnWindows::paintedOver, true},
    };
    bare(clients_, "hidden window", 0x20e0e0, "org.example.Hidden");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "hidden window").has_value(); }));
    swaymsg("[title=\"^hidden window$\"] move container to workspace 2");
    bare(clients_, "other window", 0xe0e020, "org.example.Other");
    bare(clients_, "own window", 0xff00ff, "quillory");
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "own window") && windowTitled(screen(), "other window"); }));
    ASSERT_TRUE(eventually([&] { return !windowTitled(screen(), "hidden window"); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto altered = openScreen(c.options);
        EXPECT_EQ(altered->ownWindows(), c.own);
        const auto own = windowTitled(*altered, "own window");
        ASSERT_TRUE(own);
        EXPECT_TRUE(own->app.ours);
        EXPECT_FALSE(own->placed);
        EXPECT_EQ(own->frame, (ScreenRect{0, 0, 1920, 1080}));
        EXPECT_EQ(windowTitled(*altered, "other window")->placed, c.otherPlaced);
        // Shown as far as the protocols can tell only where nothing says otherwise.
        EXPECT_EQ(windowTitled(*altered, "hidden window").has_value(), !c.otherPlaced);
        const Screenshot shot = altered->screenshot(altered->displays().at(0));
        for (const auto* windows : {&shot.windowsBefore, &shot.windowsAfter}) {
            const auto mine = std::find_if(windows->begin(), windows->end(),
                                           [](const ScreenWindow& w) { return w.title == "own window"; });
            ASSERT_NE(mine, windows->end());
            EXPECT_FALSE(mine->placed);
        }
    }
}

// An XWayland window has no application id: the toplevel protocol gives its X11 class in its
// place, and Sway's view carries the same class, so the two are matched and the window placed.
TEST_F(WaylandScreenTest, AnXWaylandWindowIsMatchedToItsViewByItsClass) {
    // Sway starts it, and XWayland with it; it is ended by the process id Sway tells.
    swaymsg("exec xterm -T x11-window -class Quillory.Probe");
    struct Ending {
        ~Ending() {
            const auto shown = [] {
                for (const CompositorView& view : SwayIpc(std::getenv("SWAYSOCK")).read())
                    if (view.title == "x11-window") return view.pid;
                return std::int32_t(-1);
            };
            if (const std::int32_t pid = shown(); pid > 0) kill(pid, SIGTERM);
            // Gone before the next test lists windows.
            EXPECT_TRUE(eventually([&] { return shown() < 0; }));
        }
    } ending;
    ASSERT_TRUE(eventually([&] { return windowTitled(screen(), "x11-window").has_value(); }, 30s));
    // The view may come a moment after the toplevel, and it names its process a moment later.
    std::optional<ScreenWindow> xterm;
    EXPECT_TRUE(eventually([&] {
        xterm = windowTitled(screen(), "x11-window");
        return xterm && xterm->placed && xterm->app.pid > 0;
    }));
    ASSERT_TRUE(xterm);
    EXPECT_EQ(xterm->app.id, "quillory.probe");
    EXPECT_EQ(xterm->frame, (ScreenRect{0, 0, 1920, 1080}));
}

// Sway's IPC is read only when the process answering there is the compositor itself, not a
// Sway session around a nested desktop.
TEST_F(WaylandScreenTest, SwaysViewsAreReadOnlyFromTheCompositorItself) {
    const char* socket = std::getenv("SWAYSOCK");
    ASSERT_TRUE(socket);
    const std::int32_t sway = SwayIpc(socket).peerPid();
    ASSERT_GT(sway, 0);
    EXPECT_TRUE(swayViews(sway));
    EXPECT_FALSE(swayViews(sway + 1));
    EXPECT_EQ(SwayIpc("/nonexistent/sway-ipc.sock").peerPid(), 0);
    EXPECT_THROW(SwayIpc("/nonexistent/sway-ipc.sock").read(), ScreenError);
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
