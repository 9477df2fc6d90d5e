/*
 * Checks two helpers that shape candidate lists. interleaved alternates two lists, appends the
 * longer one's tail and removes nothing. Distinct::screens keeps at most a given number of
 * memories per screen in first-seen order. The screen key is bundle and title joined by a unit
 * separator, and it compares equal across Unicode canonical forms.
 */
#include "core/retrieval/candidates.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {
Memory appShot(std::string id, std::string bundle, std::string title) {
    Memory m;
    m.id = std::move(id);
    m.bundleID = std::move(bundle);
    m.title = std::move(title);
    return m;
}

std::vector<std::string> ids(const std::vector<Memory>& memories) {
    std::vector<std::string> out;
    for (const auto& m : memories) out.push_back(m.id);
    return out;
}
}  // namespace

TEST(Interleaved, AlternatesThenAppendsTheRest) {
    using V = std::vector<int>;
    struct Case { V first, second, result; };
    const Case cases[] = {
        {{1, 2, 3}, {9}, {1, 9, 2, 3}},
        {{}, {4, 5}, {4, 5}},
        {{4, 5}, {}, {4, 5}},
        {{1}, {7, 8, 9}, {1, 7, 8, 9}},
        {{1, 2}, {2, 1}, {1, 2, 2, 1}},  // nothing removed
        {{}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(interleaved(c.first, c.second), c.result);
}

TEST(Distinct, KeepsAFewMemoriesPerScreenInOrder) {
    const std::vector<Memory> memories = {
        appShot("a1", "org.editor", "notes.txt"), appShot("b1", "org.browser", "notes.txt"),
        appShot("a2", "org.editor", "notes.txt"), appShot("a3", "org.editor", "notes.txt"),
        appShot("c1", "org.editor", ""),          appShot("b2", "org.browser", "notes.txt"),
        appShot("a4", "org.editor", "notes.txt"), appShot("c2", "org.editor", ""),
        appShot("c3", "org.editor", ""),
    };
    // With a limit of two, a3 and a4 are the third and fourth editor notes.txt shots and c3 the
    // third untitled editor shot, so those three drop.
    EXPECT_EQ(ids(Distinct::screens(memories, 2)), (std::vector<std::string>{"a1", "b1", "a2", "c1", "b2", "c2"}));
    EXPECT_EQ(ids(Distinct::screens(memories, 1)), (std::vector<std::string>{"a1", "b1", "c1"}));
    EXPECT_TRUE(Distinct::screens(memories, 0).empty());
}

TEST(Distinct, ScreenKeyKeepsBundleAndTitleApart) {
    // Without a separator "ab" + "c" and "a" + "bc" would be one screen.
    EXPECT_NE(Distinct::screenKey(appShot("1", "ab", "c")), Distinct::screenKey(appShot("2", "a", "bc")));
    // Composed and decomposed é give one key, so the key is normalised.
    EXPECT_EQ(Distinct::screenKey(appShot("1", "app", "Caf\xC3\xA9")),
              Distinct::screenKey(appShot("2", "app", "Cafe\xCC\x81")));
    EXPECT_EQ(Distinct::screenKey(appShot("1", "app", "t")), "app\x1Ft");
}
