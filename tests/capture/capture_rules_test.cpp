// The rules every screen backend is held to: a screen is captured only when the desktop
// told everything the rules need, before and around the picture.
#include "core/capture/capture_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace quillory {
namespace {

const ScreenDisplay left{1, "left", {0, 0, 1920, 1080}, true};
const ScreenDisplay right{2, "right", {1920, 0, 1920, 1080}, false};
const ScreenApp editor{"org.example.Editor", "Editor", 40, false};
const ScreenApp keepass{"org.keepassxc.KeePassXC", "KeePassXC", 77, false};
const ScreenApp ours{"quillory", "Quillory", 1, true};
const std::vector<std::string> excluded{"org.keepassxc.KeePassXC"};

ScreenWindow window(std::uint32_t id, ScreenApp app, ScreenRect frame, WindowKind kind = WindowKind::normal) {
    ScreenWindow w;
    w.id = id;
    w.app = std::move(app);
    w.frame = frame;
    w.kind = kind;
    w.title = "a title";
    return w;
}

const ScreenWindow editorMain = window(10, editor, {100, 100, 1200, 800});

// An editor in front on the left display; what a case changes, it changes here.
struct World {
    DesktopReading reading{editorMain, {left, right}, {editorMain}};
    OwnWindows own = OwnWindows::paintedOver;
    std::optional<ScreenWindow> activeBefore = editorMain;
    std::optional<ScreenWindow> activeAfter = editorMain;
    std::vector<ScreenWindow> windowsBefore{editorMain};
    std::vector<ScreenWindow> windowsAfter{editorMain};
};

// What the rules decided: before the picture, or around it.
struct Outcome {
    std::optional<CaptureSkip> skip;
    bool noDisplay = false;
    bool planned = false;  // a picture would be taken
    bool operator==(const Outcome&) const = default;
};

Outcome decide(const World& world) {
    const auto planned = CaptureRules::plan(world.reading, excluded, world.own);
    if (std::holds_alternative<NoDisplay>(planned)) return {std::nullopt, true, false};
    if (const auto* skip = std::get_if<CaptureSkip>(&planned)) return {*skip, false, false};
    Screenshot shot;
    shot.windowsBefore = world.windowsBefore;
    shot.windowsAfter = world.windowsAfter;
    const GrabReading around{world.activeBefore, &shot, world.activeAfter, world.reading.displays};
    return {CaptureRules::recheck(std::get<CaptureTarget>(planned), around, excluded, world.own), false, true};
}

void addEverywhere(World& w, const ScreenWindow& window) {
    w.reading.windows.push_back(window);
    w.windowsBefore.push_back(window);
    w.windowsAfter.push_back(window);
}

struct Case {
    const char* name;
    std::function<void(World&)> change;
    Outcome expected;
};

TEST(CaptureRules, EachMissingOrChangedFactSkipsTheCapture) {
    const ScreenWindow unnamed = window(20, {}, {300, 300, 200, 200}, WindowKind::menu);
    const std::vector<Case> cases = {
        {"everything is known and stays", [](World&) {}, {std::nullopt, false, true}},
        {"no window is active", [](World& w) { w.reading.active.reset(); },
         {CaptureSkip::noFrontApplication, false, false}},
        {"the active window names no application", [](World& w) { w.reading.active->app.id.clear(); },
         {CaptureSkip::noFrontApplication, false, false}},
        {"our window is in front", [](World& w) { w.reading.active->app = ours; },
         {CaptureSkip::ourApplicationInFront, false, false}},
        {"the front application is excluded, in another letter case",
         [](World& w) { w.reading.active->app = {"ORG.KEEPASSXC.keepassxc", "KeePassXC", 77, false}; },
         {CaptureSkip::excludedInFront, false, false}},
        {"an excluded menu shows on the other display",
         [](World& w) { w.reading.windows.push_back(window(30, keepass, {2000, 10, 100, 100}, WindowKind::menu)); },
         {CaptureSkip::excludedVisible, false, false}},
        {"an excluded window appears during the grab",
         [](World& w) { w.windowsAfter.push_back(window(30, keepass, {2000, 10, 100, 100})); },
         {CaptureSkip::excludedVisible, false, true}},
        {"a window on the captured display names no application",
         [unnamed](World& w) { addEverywhere(w, unnamed); }, {CaptureSkip::unnamedWindow, false, false}},
        {"a window that names nobody appears during the grab",
         [unnamed](World& w) { w.windowsBefore.push_back(unnamed); }, {CaptureSkip::unnamedWindow, false, true}},
        {"a window on the other display may name nobody",
         [](World& w) { addEverywhere(w, window(21, {}, {2500, 100, 300, 300})); }, {std::nullopt, false, true}},
        {"our window shows and the backend can only show it",
         [](World& w) {
             w.own = OwnWindows::shown;
             addEverywhere(w, window(40, ours, {1400, 100, 400, 300}));
         },
         {CaptureSkip::ownWindowVisible, false, false}},
        {"our window shows and the backend paints it over",
         [](World& w) { addEverywhere(w, window(40, ours, {1400, 100, 400, 300})); }, {std::nullopt, false, true}},
        {"our window shows and the desktop leaves it out",
         [](World& w) {
             w.own = OwnWindows::leftOut;
             addEverywhere(w, window(40, ours, {1400, 100, 400, 300}));
         },
         {std::nullopt, false, true}},
        {"our window on the other display with a backend that shows it",
         [](World& w) {
             w.own = OwnWindows::shown;
             addEverywhere(w, window(40, ours, {2400, 100, 400, 300}));
         },
         {std::nullopt, false, true}},
        {"our window opens during the grab with a backend that shows it",
         [](World& w) {
             w.own = OwnWindows::shown;
             w.windowsAfter.push_back(window(40, ours, {1400, 100, 400, 300}));
         },
         {CaptureSkip::ownWindowVisible, false, true}},
        {"another application came to the front before the pixels",
         [](World& w) { w.activeBefore = window(50, {"org.example.Mail", "Mail", 9, false}, {0, 0, 800, 600}); },
         {CaptureSkip::applicationSwitched, false, true}},
        {"no window is active after the pixels", [](World& w) { w.activeAfter.reset(); },
         {CaptureSkip::applicationSwitched, false, true}},
        {"a dialog of the same application took the focus during the grab",
         [](World& w) { w.activeAfter = window(11, editor, {400, 400, 300, 200}, WindowKind::dialog); },
         {CaptureSkip::frontWindowChanged, false, true}},
        {"the front window moved to the other display during the grab",
         [](World& w) { w.windowsAfter = {window(10, editor, {2000, 100, 1200, 800})}; },
         {CaptureSkip::frontWindowChanged, false, true}},
        {"no display is connected", [](World& w) { w.reading.displays.clear(); }, {std::nullopt, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        c.change(world);
        const Outcome outcome = decide(world);
        EXPECT_EQ(outcome.skip, c.expected.skip);
        EXPECT_EQ(outcome.noDisplay, c.expected.noDisplay);
        EXPECT_EQ(outcome.planned, c.expected.planned);
    }
}

TEST(CaptureRules, TheTargetIsTheDisplayHoldingMostOfTheFrontWindow) {
    DesktopReading reading{window(11, editor, {1800, 100, 1000, 500}, WindowKind::dialog),
                           {left, right},
                           {editorMain, window(11, editor, {1800, 100, 1000, 500}, WindowKind::dialog)}};
    const auto planned = CaptureRules::plan(reading, excluded, OwnWindows::paintedOver);
    ASSERT_TRUE(std::holds_alternative<CaptureTarget>(planned));
    const CaptureTarget& target = std::get<CaptureTarget>(planned);
    EXPECT_EQ(target.display.id, right.id) << "the active dialog is what the owner looks at";
    ASSERT_TRUE(target.frontWindow);
    EXPECT_EQ(target.frontWindow->id, 11u);
    EXPECT_EQ(target.app.id, editor.id);
}

TEST(CaptureRules, AnExcludedApplicationIsKnownByAnyNameItsWindowGives) {
    World world;
    // No desktop entry matched: the id is the window class, the application id only a name.
    world.windowsAfter.push_back(window(60, {"keepassxc", "KeePassXC", 77, false, {"org.KeePassXC.keepassxc"}},
                                        {10, 10, 100, 100}, WindowKind::menu));
    EXPECT_EQ(decide(world).skip, CaptureSkip::excludedVisible);
}

}  // namespace
}  // namespace quillory
