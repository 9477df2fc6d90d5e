#include "core/capture/display_chooser.h"
#include "core/capture/selection_cursor.h"
#include "core/capture/window_title.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillory;

TEST(DisplayChooser, PicksTheLargestOverlap) {
    const ScreenRect left{0, 0, 1920, 1080};
    const ScreenRect right{1920, 0, 2560, 1440};
    const ScreenRect above{0, -1080, 1920, 1080};
    struct Case {
        const char* what;
        ScreenRect window;
        std::vector<ScreenRect> displays;
        std::optional<std::size_t> best;
    };
    const Case cases[] = {
        {"inside the second", {2000, 100, 800, 600}, {left, right}, 1},
        {"mostly on the first", {1500, 100, 800, 600}, {left, right}, 0},
        {"mostly on the second", {1700, 100, 800, 600}, {left, right}, 1},
        {"equal overlap: the earlier wins", {1820, 100, 200, 600}, {left, right}, 0},
        {"equal overlap, order swapped", {1820, 100, 200, 600}, {right, left}, 0},
        {"touches only along an edge", {1920, 1080, 300, 300}, {left}, std::nullopt},
        {"edge of one, inside another", {0, -300, 300, 300}, {left, above}, 1},
        {"outside every display", {-5000, 0, 100, 100}, {left, right}, std::nullopt},
        {"no displays", {0, 0, 100, 100}, {}, std::nullopt},
        {"empty window", {100, 100, 0, 0}, {left}, std::nullopt},
        {"negative size extends backwards", {2300, 700, -400, -300}, {left, right}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayChooser::best(c.window, c.displays), c.best) << c.what;
}

TEST(SelectionCursor, StepsAreClampedToTheList) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::optional<std::int64_t> from;
        std::int64_t by, count;
        std::optional<std::int64_t> result;
    };
    const Case cases[] = {
        {std::nullopt, 5, 10, 0}, {9, 1, 10, 9},   {3, -10, 10, 0},          {12, -1, 10, 0},
        {-1, 1, 10, 0},           {4, 3, 10, 7},   {4, 0, 10, 4},            {0, -1, 10, 0},
        {5, 1, 0, std::nullopt},  {std::nullopt, 1, -2, std::nullopt},     {0, 0, 1, 0},
        {5, max, 10, 9},          {5, min, 10, 0}, {max, 1, max, 0},         {max - 1, max, max, max - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelectionCursor::move(c.from, c.by, c.count), c.result)
            << (c.from ? std::to_string(*c.from) : "none") << " by " << c.by << " of " << c.count;
    }
}

TEST(WindowTitle, CleansTitles) {
    const std::string noSpace(200, 'x');
    const std::string words = std::string(150, 'a') + " " + std::string(20, 'b');
    const std::string accents = [] {
        std::string s;
        for (int i = 0; i < 170; ++i) s += "e\u0301";  // one character, two code points
        return s;
    }();
    struct Case {
        std::optional<std::string> title;
        std::string app;
        std::optional<std::string> kept;
    };
    const Case cases[] = {
        {"Report.pdf \u2014 Document Viewer", "Document Viewer", "Report.pdf"},
        {"Document Viewer", "Document Viewer", std::nullopt},
        {"New Tab", "Firefox", std::nullopt},
        {"new tab", "Files", std::nullopt},
        {"  Inbox | Mail \n", "Mail", "Inbox"},
        {"Notes \u2013 Draft \u2013 Editor", "Editor", "Notes \u2013 Draft"},
        {"main.cpp - KATE", "Kate", "main.cpp"},
        {"Plan - Docs - Browser", "Docs", "Plan - Docs - Browser"},  // not at the end
        // one suffix only
        {"Report \u2014 Document Viewer | Document Viewer", "Document Viewer", "Report \u2014 Document Viewer"},
        {"Untitled \u2014 Text Editor", "Text Editor", std::nullopt},
        {"- | Mail", "Mail", std::nullopt},
        {"\u2013", "Terminal", std::nullopt},
        {std::nullopt, "Terminal", std::nullopt},
        {"   ", "Terminal", std::nullopt},
        {"\u0130stanbul \u2014 Harita", "Harita", "\u0130stanbul"},
        {"Menu | Cafe\u0301", "Caf\u00e9", "Menu"},  // canonically equal name
        {noSpace, "App", std::string(160, 'x')},
        {words, "App", std::string(150, 'a')},
        // A space that carries a combining mark is another character: no cut there.
        {std::string(150, 'a') + " \u0301" + std::string(20, 'b'), "App",
         std::string(150, 'a') + " \u0301" + std::string(9, 'b')},
        {accents, "App", [&] { std::string s; for (int i = 0; i < 160; ++i) s += "e\u0301"; return s; }()},
        {std::string(160, 'y'), "App", std::string(160, 'y')},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowTitle::worthKeeping(c.title, c.app), c.kept) << c.title.value_or("<none>");
}
