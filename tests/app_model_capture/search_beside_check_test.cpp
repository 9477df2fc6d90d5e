// A search for a word on no screenshot, asked before the history's check has ended, cannot yet
// say that nothing matches. It waits for the check without holding up the store: a screenshot
// is kept meanwhile. Once the check ends it says that nothing matches over a sound history, and
// gives the damage over a damaged one.
#include "capture_support.h"

#include "core/store/history_store_testing.h"
#include "support/damaged_index.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing::CaptureFixture;

// Screenshots enough for the list of screenshots to take many pages, a minute apart, the
// newest a minute before the fake clock's now.
void fillSeveralPages(const std::filesystem::path& library) {
    HistoryStore store(library);
    std::vector<Memory> memories;
    const double newest = testing::FakeClock().now() - 60;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = "m-" + std::to_string(i);
        memories.push_back(Memory{id, newest - 60.0 * i, "Terminal", "org.example.terminal",
                                  "make test in the build folder", id + ".jpg", 1000, "build", ""});
    }
    HistoryStoreTesting::insert(store, memories);
}

// A page in the middle of a closed library's list of screenshots. A search reads only the first
// and the last rowids of the list, a save only its last pages: neither reads this one.
std::int64_t middlePage(const std::filesystem::path& library) {
    std::ifstream file(library / "history.sqlite", std::ios::binary);
    const auto bytesAt = [&file](std::int64_t at, int count) {
        std::int64_t value = 0;
        file.seekg(at);
        for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(file.get());
        return value;
    };
    const std::int64_t pageSize = bytesAt(16, 2);
    const std::int64_t root = testing::firstPages(library, {"memories"}).front();
    // An interior page of a table: a header of 12 bytes, then the places of its cells, each of
    // which begins with the number of its child page.
    if (bytesAt((root - 1) * pageSize, 1) != 0x05) return 0;
    const std::int64_t cells = bytesAt((root - 1) * pageSize + 3, 2);
    const std::int64_t cell = bytesAt((root - 1) * pageSize + 12 + 2 * (cells / 2), 2);
    return bytesAt((root - 1) * pageSize + cell, 4);
}

TEST(SearchBesideCheck, ASaveGoesOnWhileASearchWaitsForTheCheckWhichThenGivesTheAnswer) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a damaged list of screenshots" : "a sound history");
        CaptureFixture capture;
        fillSeveralPages(capture.fixture.library());
        if (damaged) {
            const std::int64_t page = middlePage(capture.fixture.library());
            ASSERT_GT(page, 1) << "the list of screenshots fits one page";
            testing::overwritePages(capture.fixture.library(), {page});
        }
        capture.showEditor();
        // A screenshot every second, changed or not.
        capture.fixture.settings->values["interval"] = 1;
        capture.fixture.settings->values["skipsUnchangedScreens"] = false;

        std::optional<HistoryStoreTesting::HeldChecks> held(std::in_place);
        AppModel& model = capture.begin();
        // Runs the event loop, the fake clock moving `step` seconds a round.
        const auto runUntil = [&capture](double step, const std::function<bool()>& condition) {
            return testing::spinUntil([&] {
                capture.fixture.clock->advance(step);
                return condition();
            });
        };
        const auto saved = [&capture] { return HistoryStore::picturesIn(capture.fixture.library() / "Images"); };
        ASSERT_TRUE(runUntil(0, [&] { return model.libraryState() == AppModel::LibraryState::open; }));
        // The first list read is of the word: the oldest rows stay unread.
        model.setQuery(QStringLiteral("zzzz"));
        model.workspaceAppeared();
        model.setQuestion(QStringLiteral("where is zzzz?"));
        const auto asking = model.ask();
        model.toggleRecording();

        const bool kept = runUntil(0, [&] { return saved() == 1; });
        EXPECT_TRUE(kept) << "no screenshot was kept while a search waited for the check: " << model.status().toStdString();
        // Recording goes on: its step, which reads the list again, did not wait for the check.
        EXPECT_TRUE(runUntil(0.25, [&] { return saved() >= 3; })) << "recording waited for the check";
        // The totals count what was kept meanwhile, though the list still waits.
        EXPECT_TRUE(runUntil(0.25, [&] { return model.stats().count >= 2003; }))
            << "the totals stayed at " << model.stats().count;
        // Meanwhile both searches are still under way, and neither says that nothing matches.
        EXPECT_TRUE(model.isLoading());
        EXPECT_EQ(model.listFailure(), std::nullopt);
        EXPECT_TRUE(model.isSearchingForAnswer());
        EXPECT_EQ(model.askCount(), 0);

        held.reset();
        capture.fixture.settle();
        EXPECT_TRUE(asking.isReady());
        EXPECT_FALSE(model.isLoading());
        EXPECT_FALSE(model.isSearchingForAnswer());
        EXPECT_TRUE(model.memories().empty());
        EXPECT_EQ(model.askCount(), 1);
        EXPECT_TRUE(model.evidence().empty());
        if (damaged) {
            ASSERT_TRUE(model.whyHistoryIsUnavailable().has_value());
            EXPECT_TRUE(model.whyHistoryIsUnavailable()->startsWith(
                QStringLiteral("The history database is damaged (the list of screenshots")))
                << model.whyHistoryIsUnavailable()->toStdString();
            EXPECT_EQ(model.listFailure(), model.whyHistoryIsUnavailable());
            EXPECT_EQ(model.askFailure(), model.whyHistoryIsUnavailable());
        } else {
            EXPECT_EQ(model.listFailure(), std::nullopt);
            EXPECT_EQ(model.askFailure(), std::nullopt);
            EXPECT_EQ(model.dayMatches(), std::optional<AppModel::DayCounts>(AppModel::DayCounts{}));
            EXPECT_EQ(model.stats().count, 2000 + static_cast<std::int64_t>(saved()));
        }
    }
}

// The owner searches on while a search waits for the check: the newer search is the one shown,
// at once where it finds something, and the older one, once the check ends, replaces nothing.
// Of two questions that both wait, only the newer is answered.
TEST(SearchBesideCheck, ANewerSearchIsTheOneShown) {
    CaptureFixture capture;
    fillSeveralPages(capture.fixture.library());
    std::optional<HistoryStoreTesting::HeldChecks> held(std::in_place);
    AppModel& model = capture.begin();
    const auto runUntil = [&capture](const std::function<bool()>& condition) {
        return testing::spinUntil([&] {
            capture.fixture.clock->advance(0.25);
            return condition();
        });
    };
    ASSERT_TRUE(runUntil([&] { return model.libraryState() == AppModel::LibraryState::open; }));
    model.setQuery(QStringLiteral("zzzz"));
    model.workspaceAppeared();
    // Loading with nothing queued on the store: the search waits for the check.
    ASSERT_TRUE(runUntil([&] { return model.isLoading() && model.storeWorker().pending() == 0; }));

    model.setQuery(QStringLiteral("make"));
    EXPECT_TRUE(runUntil([&] { return !model.isLoading() && !model.memories().empty(); }))
        << "the newer search waited behind the older one";
    model.setQuestion(QStringLiteral("where is zzzz?"));
    const auto older = model.ask();
    model.setQuestion(QStringLiteral("where is yyyy?"));
    const auto newer = model.ask();

    held.reset();
    capture.fixture.settle();
    EXPECT_TRUE(older.isReady());
    EXPECT_TRUE(newer.isReady());
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.listFailure(), std::nullopt);
    ASSERT_FALSE(model.memories().empty());
    EXPECT_EQ(model.memories().front().text, "make test in the build folder");
    EXPECT_FALSE(model.isSearchingForAnswer());
    EXPECT_EQ(model.askCount(), 1);
    EXPECT_EQ(model.askedQuestion(), QStringLiteral("where is yyyy?"));
}

}  // namespace
}  // namespace quillory
