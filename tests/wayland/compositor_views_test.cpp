// What Sway's IPC tells of its windows, and how its views are matched to the toplevels of the
// Wayland protocols.
#include "platform/wayland/compositor_views.h"
#include "platform/wayland/sway_ipc.h"

#include <gtest/gtest.h>

namespace quillory::wayland {
namespace {

// A tree as get_tree gives it, cut to what matters: the scratchpad, a workspace shown with two
// tiled views (one an XWayland window) and a floating one, and a workspace not shown.
constexpr const char* tree = R"({
  "id": 1, "type": "root", "name": "root", "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080},
  "nodes": [
    {"id": 2, "type": "output", "name": "__i3", "nodes": [
      {"id": 3, "type": "workspace", "name": "__i3_scratch", "nodes": [], "floating_nodes": [
        {"id": 20, "type": "floating_con", "name": "notes", "app_id": "org.example.Notes", "pid": 700,
         "shell": "xdg_shell", "visible": false, "focused": false,
         "rect": {"x": 0, "y": 0, "width": 400, "height": 300}}]}]},
    {"id": 4, "type": "output", "name": "HEADLESS-1", "nodes": [
      {"id": 5, "type": "workspace", "name": "1", "nodes": [
        {"id": 6, "type": "con", "name": null, "layout": "splith", "nodes": [
          {"id": 7, "type": "con", "name": "ledger.txt", "app_id": "foot", "pid": 501, "shell": "xdg_shell",
           "visible": true, "focused": true, "rect": {"x": 0, "y": 0, "width": 960, "height": 1080},
           "nodes": [], "floating_nodes": []},
          {"id": 8, "type": "con", "name": "xterm", "app_id": null, "pid": 502, "shell": "xwayland",
           "window": 4194307, "window_properties": {"class": "XTerm", "instance": "xterm"},
           "visible": true, "focused": false, "rect": {"x": 960, "y": 0, "width": 960, "height": 1080},
           "nodes": [], "floating_nodes": []}]}],
       "floating_nodes": [
        {"id": 9, "type": "floating_con", "name": "Quillory", "app_id": "quillory", "pid": 900,
         "shell": "xdg_shell", "visible": true, "focused": false,
         "rect": {"x": 700, "y": 300, "width": 520, "height": 480}}]},
      {"id": 10, "type": "workspace", "name": "2", "nodes": [
        {"id": 11, "type": "con", "name": "Passwords", "app_id": "org.keepassxc.KeePassXC", "pid": 503,
         "shell": "xdg_shell", "visible": false, "focused": false,
         "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}}], "floating_nodes": []}]}]
})";

TEST(SwayTree, EveryViewIsReadWithItsPlaceWhetherItShowsAndItsProcess) {
    const std::vector<CompositorView> views = parseSwayTree(tree);
    const std::vector<CompositorView> expected = {
        {20, "org.example.Notes", "notes", 700, {0, 0, 400, 300}, false, false, "__i3", "__i3_scratch"},
        {7, "foot", "ledger.txt", 501, {0, 0, 960, 1080}, true, true, "HEADLESS-1", "1"},
        // The toplevel protocol gives an XWayland window's class as its application id; its X
        // window is the one XWayland knows it by.
        {8, "XTerm", "xterm", 502, {960, 0, 960, 1080}, true, false, "HEADLESS-1", "1", {}, 4194307},
        {9, "quillory", "Quillory", 900, {700, 300, 520, 480}, true, false, "HEADLESS-1", "1"},
        {11, "org.keepassxc.KeePassXC", "Passwords", 503, {0, 0, 1920, 1080}, false, false, "HEADLESS-1", "2"},
    };
    ASSERT_EQ(views.size(), expected.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(views[i], expected[i]);
    }
}

// Title bars and tabs as Sway 1.7 lays them out: a tabbed container (ours behind the
// terminal's tab), a stacked one holding a vertical split, a floating window with a title bar,
// and a workspace out of sight. The tree's rect of a view leaves its title bar out (in a stacked
// container all the titles above it); deco_rect is relative to the parent's whole box.
constexpr const char* decorated = R"({
  "id": 1, "type": "root", "name": "root", "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080},
  "nodes": [
    {"id": 4, "type": "output", "name": "HEADLESS-1", "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}, "nodes": [
      {"id": 5, "type": "workspace", "name": "1", "layout": "splith",
       "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}, "nodes": [
        {"id": 6, "type": "con", "layout": "tabbed", "rect": {"x": 0, "y": 0, "width": 960, "height": 1080},
         "deco_rect": {"x": 0, "y": 0, "width": 0, "height": 0}, "nodes": [
          {"id": 7, "type": "con", "name": "ledger.txt", "app_id": "foot", "shell": "xdg_shell", "visible": true,
           "layout": "none", "rect": {"x": 0, "y": 25, "width": 960, "height": 1055},
           "deco_rect": {"x": 0, "y": 0, "width": 480, "height": 25}, "nodes": []},
          {"id": 8, "type": "con", "name": "Today — Quillory", "app_id": "quillory", "shell": "xdg_shell",
           "visible": false, "layout": "none", "rect": {"x": 0, "y": 25, "width": 960, "height": 1055},
           "deco_rect": {"x": 480, "y": 0, "width": 480, "height": 25}, "nodes": []}]},
        {"id": 10, "type": "con", "layout": "stacked", "rect": {"x": 960, "y": 0, "width": 960, "height": 1080},
         "deco_rect": {"x": 0, "y": 0, "width": 0, "height": 0}, "nodes": [
          {"id": 11, "type": "con", "name": "one", "app_id": "one", "shell": "xdg_shell", "visible": false,
           "layout": "none", "rect": {"x": 960, "y": 50, "width": 960, "height": 1030},
           "deco_rect": {"x": 0, "y": 0, "width": 960, "height": 25}, "nodes": []},
          {"id": 12, "type": "con", "layout": "splitv", "rect": {"x": 960, "y": 100, "width": 960, "height": 980},
           "deco_rect": {"x": 0, "y": 25, "width": 960, "height": 25}, "nodes": [
            {"id": 13, "type": "con", "name": "two", "app_id": "two", "shell": "xdg_shell", "visible": true,
             "layout": "none", "rect": {"x": 960, "y": 75, "width": 960, "height": 490},
             "deco_rect": {"x": 0, "y": 0, "width": 960, "height": 25}, "nodes": []},
            {"id": 14, "type": "con", "name": "three", "app_id": "three", "shell": "xdg_shell", "visible": true,
             "layout": "none", "rect": {"x": 960, "y": 565, "width": 960, "height": 515},
             "deco_rect": {"x": 0, "y": 0, "width": 0, "height": 0}, "nodes": []}]}]}],
       "floating_nodes": [
        {"id": 15, "type": "floating_con", "name": "float", "app_id": "float", "shell": "xdg_shell",
         "visible": true, "layout": "none", "rect": {"x": 700, "y": 325, "width": 400, "height": 300},
         "deco_rect": {"x": 700, "y": 300, "width": 400, "height": 25}, "nodes": []}]},
      {"id": 20, "type": "workspace", "name": "2", "layout": "splith",
       "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}, "nodes": [
        {"id": 21, "type": "con", "name": "Passwords", "app_id": "org.keepassxc.KeePassXC", "shell": "xdg_shell",
         "visible": false, "layout": "none", "rect": {"x": 0, "y": 25, "width": 1920, "height": 1055},
         "deco_rect": {"x": 0, "y": 0, "width": 1920, "height": 25}, "nodes": []}], "floating_nodes": []}]}]
})";

TEST(SwayTree, EachViewCarriesTheTitleBarsAndTabsOnScreenThatNameIt) {
    struct Expected {
        const char* title;
        ScreenRect frame;
        std::vector<ScreenRect> titles;
    };
    const Expected expected[] = {
        // In front of its tab, the tab bar above it: its frame reaches up over its own tab.
        {"ledger.txt", {0, 0, 960, 1080}, {{0, 0, 480, 25}}},
        // Behind the terminal's tab, its own tab still shows.
        {"Today \u2014 Quillory", {0, 25, 960, 1055}, {{480, 0, 480, 25}}},
        {"one", {960, 50, 960, 1030}, {{960, 0, 960, 25}}},
        // The split's stacked title lists the windows inside it, then its own title bar.
        {"two", {960, 50, 960, 515}, {{960, 25, 960, 25}, {960, 50, 960, 25}}},
        {"three", {960, 565, 960, 515}, {{960, 25, 960, 25}}},
        {"float", {700, 300, 400, 325}, {{700, 300, 400, 25}}},
        // On a workspace out of sight nothing of it shows.
        {"Passwords", {0, 25, 1920, 1055}, {}},
    };
    const std::vector<CompositorView> views = parseSwayTree(decorated);
    ASSERT_EQ(views.size(), std::size(expected));
    for (std::size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(views[i].title);
        EXPECT_EQ(views[i].title, expected[i].title);
        EXPECT_EQ(views[i].frame, expected[i].frame);
        EXPECT_EQ(views[i].titles, expected[i].titles);
    }
}

TEST(SwayTree, AReplyThatDoesNotSayWhereAndWhetherViewsShowIsNoReading) {
    const std::pair<const char*, const char*> cases[] = {
        {"not JSON", "{\"type\": \"root\", "},
        {"not a tree", R"({"type": "workspace", "nodes": []})"},
        {"a view without its visibility",
         R"({"type": "root", "nodes": [{"id": 7, "shell": "xdg_shell", "rect": {"x": 0, "y": 0, "width": 9, "height": 9}}]})"},
        {"a view without its place", R"({"type": "root", "nodes": [{"id": 7, "shell": "xdg_shell", "visible": true}]})"},
        {"children that are no list", R"({"type": "root", "nodes": {"id": 7}})"},
        {"a process id that is no number",
         R"({"type": "root", "nodes": [{"id": 7, "shell": "xdg_shell", "pid": "7", "visible": true,
            "rect": {"x": 0, "y": 0, "width": 9, "height": 9}}]})"},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(parseSwayTree(reply), ScreenError);
    }
}

Toplevel toplevel(std::uint32_t id, const std::string& appId, const std::string& title, bool activated = false) {
    Toplevel t;
    t.id = id;
    t.appId = appId;
    t.title = title;
    t.activated = activated;
    t.announced = true;
    return t;
}

CompositorView view(std::uint64_t id, const std::string& appId, const std::string& title, bool focused = false) {
    CompositorView v;
    v.id = id;
    v.appId = appId;
    v.title = title;
    v.focused = focused;
    v.visible = true;
    return v;
}

TEST(MatchViews, ToplevelsPairWithTheViewsOfTheSameApplicationAndTitle) {
    using Match = std::vector<std::optional<std::size_t>>;
    struct Case {
        const char* name;
        std::vector<Toplevel> toplevels;
        std::vector<CompositorView> views;
        Match expected;
    };
    const std::vector<Case> cases = {
        {"one each, in another order",
         {toplevel(1, "foot", "ledger.txt", true), toplevel(2, "quillory", "Quillory")},
         {view(30, "quillory", "Quillory"), view(31, "foot", "ledger.txt", true)},
         {1, 0}},
        {"the same application with two titles",
         {toplevel(1, "foot", "a"), toplevel(2, "foot", "b")},
         {view(30, "foot", "b"), view(31, "foot", "a")},
         {1, 0}},
        {"two alike: the active one takes the focused view",
         {toplevel(1, "foot", "foot"), toplevel(2, "foot", "foot", true)},
         {view(30, "foot", "foot", true), view(31, "foot", "foot")},
         {1, 0}},
        {"a title that changed between the readings",
         {toplevel(1, "foot", "ledger.txt"), toplevel(2, "quillory", "Quillory")},
         {view(30, "foot", "vim ledger.txt"), view(31, "quillory", "Quillory")},
         {std::nullopt, 1}},
        {"a toplevel the views do not list", {toplevel(1, "foot", "foot")}, {}, {std::nullopt}},
        {"a view more than there are toplevels alike",
         {toplevel(1, "foot", "foot")},
         {view(30, "foot", "foot"), view(31, "foot", "foot")},
         {std::nullopt}},
        {"the focus on one side only",
         {toplevel(1, "foot", "foot", true), toplevel(2, "foot", "foot")},
         {view(30, "foot", "foot"), view(31, "foot", "foot")},
         {std::nullopt, std::nullopt}},
        {"windows that name nothing pair as alike too", {toplevel(1, "", "")}, {view(30, "", "")}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchViews(c.toplevels, c.views), c.expected);
    }
}

}  // namespace
}  // namespace quillory::wayland
