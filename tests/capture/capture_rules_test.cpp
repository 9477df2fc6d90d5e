// The rules every screen backend is held to: a screen is captured only when the desktop
// told everything the rules need, before and around the picture.
#include "core/capture/capture_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace quillory {
namespace {

const ScreenDisplay leftDisplay{1, "leftDisplay", {0, 0, 1920, 1080}, true};
const ScreenDisplay rightDisplay{2, "rightDisplay", {1920, 0, 1920, 1080}, false};
const ScreenApp editor{"org.example.Editor", "Editor", 40, false};
const ScreenApp keepass{"org.keepassxc.KeePassXC", "KeePassXC", 77, false};
const ScreenApp ours{"quillory", "Quillory", 1, true};
const std::vector<std::string> excluded{"org.keepassxc.KeePassXC"};

ScreenWindow windowAt(std::uint32_t id, ScreenApp app, ScreenRect frame, WindowKind kind = WindowKind::normal) {
    ScreenWindow w;
    w.id = id;
    w.app = std::move(app);
    w.frame = frame;
    w.kind = kind;
    w.title = "a title";
    return w;
}

const ScreenWindow editorMain = windowAt(10, editor, {100, 100, 1200, 800});

// An editor in front on the leftDisplay display; what a case changes, it changes here.
struct RuleWorld {
    DesktopReading reading{editorMain, {leftDisplay, rightDisplay}, {editorMain}};
    OwnWindows own = OwnWindows::paintedOver;
    std::optional<ScreenWindow> activeBefore = editorMain;
    std::optional<ScreenWindow> activeAfter = editorMain;
    std::vector<ScreenWindow> windowsBefore{editorMain};
    std::vector<ScreenWindow> windowsAfter{editorMain};
};

// What the rules decided: before the picture, or around it.
struct RuleOutcome {
    std::optional<CaptureSkip> skip;
    bool noDisplay = false;
    bool planned = false;  // a picture would be taken
    bool operator==(const RuleOutcome&) const = default;
};

RuleOutcome decide(const RuleWorld& world) {
    const auto planned = CaptureRules::plan(world.reading, excluded, world.own);
    if (std::holds_alternative<NoDisplay>(planned)) return {std::nullopt, true, false};
    if (const auto* skip = std::get_if<CaptureSkip>(&planned)) return {*skip, false, false};
    Screenshot shot;
    shot.windowsBefore = world.windowsBefore;
    shot.windowsAfter = world.windowsAfter;
    const GrabReading around{world.activeBefore, &shot, world.activeAfter, world.reading.displays};
    return {CaptureRules::recheck(std::get<CaptureTarget>(planned), around, excluded, world.own), false, true};
}

void addEverywhere(RuleWorld& w, const ScreenWindow& window) {
    w.reading.windows.push_back(window);
    w.windowsBefore.push_back(window);
    w.windowsAfter.push_back(window);
}

struct RuleCase {
    const char* name;
    std::function<void(RuleWorld&)> change;
    RuleOutcome expected;
};

TEST(CaptureRules, EachMissingOrChangedFactSkipsTheCapture) {
    const ScreenWindow unnamed = windowAt(20, {}, {300, 300, 200, 200}, WindowKind::menu);
    const std::vector<RuleCase> cases = {
        {"everything is known and stays", [](RuleWorld&) {}, {std::nullopt, false, true}},
        {"no window is active", [](RuleWorld& w) { w.reading.active.reset(); },
         {CaptureSkip::noFrontApplication, false, false}},
        {"the active window names no application", [](RuleWorld& w) { w.reading.active->app.id.clear(); },
         {CaptureSkip::noFrontApplication, false, false}},
        {"our window is in front", [](RuleWorld& w) { w.reading.active->app = ours; },
         {CaptureSkip::ourApplicationInFront, false, false}},
        {"the front application is excluded, in another letter case",
         [](RuleWorld& w) { w.reading.active->app = {"ORG.KEEPASSXC.keepassxc", "KeePassXC", 77, false}; },
         {CaptureSkip::excludedInFront, false, false}},
        {"an excluded menu shows on the other display",
         [](RuleWorld& w) { w.reading.windows.push_back(windowAt(30, keepass, {2000, 10, 100, 100}, WindowKind::menu)); },
         {CaptureSkip::excludedVisible, false, false}},
        {"an excluded window appears during the grab",
         [](RuleWorld& w) { w.windowsAfter.push_back(windowAt(30, keepass, {2000, 10, 100, 100})); },
         {CaptureSkip::excludedVisible, false, true}},
        {"a window on the captured display names no application",
         [unnamed](RuleWorld& w) { addEverywhere(w, unnamed); }, {CaptureSkip::unnamedWindow, false, false}},
        {"a window that names nobody appears during the grab",
         [unnamed](RuleWorld& w) { w.windowsBefore.push_back(unnamed); }, {CaptureSkip::unnamedWindow, false, true}},
        {"a window on the other display may name nobody",
         [](RuleWorld& w) { addEverywhere(w, windowAt(21, {}, {2500, 100, 300, 300})); }, {std::nullopt, false, true}},
        {"our window shows and the backend can only show it",
         [](RuleWorld& w) {
             w.own = OwnWindows::shown;
             addEverywhere(w, windowAt(40, ours, {1400, 100, 400, 300}));
         },
         {CaptureSkip::ownWindowVisible, false, false}},
        {"our window shows and the backend paints it over",
         [](RuleWorld& w) { addEverywhere(w, windowAt(40, ours, {1400, 100, 400, 300})); }, {std::nullopt, false, true}},
        {"our window shows where the backend that paints over cannot place it",
         [](RuleWorld& w) {
             ScreenWindow own = windowAt(40, ours, leftDisplay.frame);
             own.placed = false;
             addEverywhere(w, own);
         },
         {CaptureSkip::ownWindowVisible, false, false}},
        {"our window cannot be placed only after the pixels",
         [](RuleWorld& w) {
             addEverywhere(w, windowAt(40, ours, {1400, 100, 400, 300}));
             w.windowsAfter.back().placed = false;
         },
         {CaptureSkip::ownWindowVisible, false, true}},
        {"our window that cannot be placed is on the other display",
         [](RuleWorld& w) {
             ScreenWindow own = windowAt(40, ours, rightDisplay.frame);
             own.placed = false;
             addEverywhere(w, own);
         },
         {std::nullopt, false, true}},
        {"our window shows and the desktop leaves it out",
         [](RuleWorld& w) {
             w.own = OwnWindows::leftOut;
             addEverywhere(w, windowAt(40, ours, {1400, 100, 400, 300}));
         },
         {std::nullopt, false, true}},
        {"our window on the other display with a backend that shows it",
         [](RuleWorld& w) {
             w.own = OwnWindows::shown;
             addEverywhere(w, windowAt(40, ours, {2400, 100, 400, 300}));
         },
         {std::nullopt, false, true}},
        {"our window opens during the grab with a backend that shows it",
         [](RuleWorld& w) {
             w.own = OwnWindows::shown;
             w.windowsAfter.push_back(windowAt(40, ours, {1400, 100, 400, 300}));
         },
         {CaptureSkip::ownWindowVisible, false, true}},
        {"another application came to the front before the pixels",
         [](RuleWorld& w) { w.activeBefore = windowAt(50, {"org.example.Mail", "Mail", 9, false}, {0, 0, 800, 600}); },
         {CaptureSkip::applicationSwitched, false, true}},
        {"no window is active after the pixels", [](RuleWorld& w) { w.activeAfter.reset(); },
         {CaptureSkip::applicationSwitched, false, true}},
        {"a dialog of the same application took the focus during the grab",
         [](RuleWorld& w) { w.activeAfter = windowAt(11, editor, {400, 400, 300, 200}, WindowKind::dialog); },
         {CaptureSkip::frontWindowChanged, false, true}},
        {"the front window moved to the other display during the grab",
         [](RuleWorld& w) { w.windowsAfter = {windowAt(10, editor, {2000, 100, 1200, 800})}; },
         {CaptureSkip::frontWindowChanged, false, true}},
        {"no display is connected", [](RuleWorld& w) { w.reading.displays.clear(); }, {std::nullopt, true, false}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld world;
        c.change(world);
        const RuleOutcome outcome = decide(world);
        EXPECT_EQ(outcome.skip, c.expected.skip);
        EXPECT_EQ(outcome.noDisplay, c.expected.noDisplay);
        EXPECT_EQ(outcome.planned, c.expected.planned);
    }
}

TEST(CaptureRules, TheTargetIsTheDisplayHoldingMostOfTheFrontWindow) {
    DesktopReading reading{windowAt(11, editor, {1800, 100, 1000, 500}, WindowKind::dialog),
                           {leftDisplay, rightDisplay},
                           {editorMain, windowAt(11, editor, {1800, 100, 1000, 500}, WindowKind::dialog)}};
    const auto planned = CaptureRules::plan(reading, excluded, OwnWindows::paintedOver);
    ASSERT_TRUE(std::holds_alternative<CaptureTarget>(planned));
    const CaptureTarget& target = std::get<CaptureTarget>(planned);
    EXPECT_EQ(target.display.id, rightDisplay.id) << "the active dialog is what the owner looks at";
    ASSERT_TRUE(target.frontWindow);
    EXPECT_EQ(target.frontWindow->id, 11u);
    EXPECT_EQ(target.app.id, editor.id);
}

TEST(CaptureRules, AnExcludedApplicationIsKnownByAnyNameItsWindowGives) {
    RuleWorld world;
    // No desktop entry matched: the id is the window class, the application id only a name.
    world.windowsAfter.push_back(windowAt(60, {"keepassxc", "KeePassXC", 77, false, {"org.KeePassXC.keepassxc"}},
                                        {10, 10, 100, 100}, WindowKind::menu));
    EXPECT_EQ(decide(world).skip, CaptureSkip::excludedVisible);
}

}  // namespace
}  // namespace quillory
