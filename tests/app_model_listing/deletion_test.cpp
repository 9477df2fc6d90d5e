// Deleting the selected screenshot, the whole history, and what the retention period lets go.
#include "listing_support.h"

#include "store/history_store_test_support.h"

#include <fstream>
#include <functional>

namespace quillory {
namespace {

using namespace quillory::testing;

// Fixed calendar day for the deletion tests; at(deletionMarch5, 8) is 08:00 on it, an hour before
// the fake clock's start, so each series lands on the listed day.
constexpr CivilDate deletionMarch5{2026, 3, 5};

// Reads rows straight from the store rather than the model's list, always with the same arguments,
// so a check sees what the library still holds even when the list was not read again.
std::vector<std::string> storedIDs(AppModel& model) {
    return ids(model.store()->fetch("", std::nullopt, std::nullopt, 1000, false));
}

// An entry of Images under a memory's picture name that cannot be removed: a folder with a file.
void blockPicture(const std::filesystem::path& library, const std::string& filename) {
    // The file inside keeps the folder from being empty, so removing the picture's path as a plain
    // file fails.
    std::filesystem::create_directories(library / "Images" / filename);
    std::ofstream(library / "Images" / filename / "inside") << "x";
}

// Gives a row a real picture, so a test can tell from the Images folder whether its file went or
// stayed.
void writePicture(const std::filesystem::path& library, const std::string& filename) {
    std::filesystem::create_directories(library / "Images");
    std::ofstream(library / "Images" / filename) << "\xFF\xD8 picture";
}

// `expected` is the selection after the deletion; nullopt means nothing is left to select.
struct NeighbourCase {
    int stored;
    std::string selected;
    std::optional<std::string> expected;
};

// series() stamps "m-0" newest. Deleting m-1 of three selects the older m-2; deleting m-2, the
// oldest, falls back to the newer m-1; deleting the only row leaves no selection.
TEST(Deletion, DeletingTheSelectedScreenshotSelectsTheNextOlderOrElseTheNextNewer) {
    const NeighbourCase cases[] = {
        {3, "m-1", "m-2"},
        {3, "m-0", "m-1"},
        {3, "m-2", "m-1"},
        {1, "m-0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected + " of " + std::to_string(c.stored));
        ModelFixture fixture;
        fill(fixture.library(), series("m", c.stored, at(deletionMarch5, 8)));
        AppModel& model = startShowing(fixture);
        model.setSelectedID(c.selected);
        finish(fixture, model.deleteSelected());
        EXPECT_EQ(model.selectedID(), c.expected);
        // The deleted row must leave both the id-to-position map and the list, which shrinks by
        // exactly one.
        EXPECT_FALSE(model.positions().contains(c.selected));
        EXPECT_EQ(model.memories().size(), static_cast<std::size_t>(c.stored - 1));
        EXPECT_FALSE(model.errorMessage().has_value());
    }
}

TEST(Deletion, AFailedDeletionStillMovesTheSelectionToTheNeighbour) {
    ModelFixture fixture;
    fill(fixture.library(), series("m", 3, at(deletionMarch5, 8)));
    // Only m-1's picture is blocked, so only that row's deletion can fail.
    blockPicture(fixture.library(), "m-1.jpg");
    AppModel& model = startShowing(fixture);
    model.setSelectedID("m-1");
    finish(fixture, model.deleteSelected());
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith("Could not delete the screenshot: ")) << model.errorMessage()->toStdString();
    EXPECT_EQ(model.selectedID(), "m-2");
    // The error does not keep the selection on the row that failed; it moves as a successful
    // deletion would, while the row stays listed.
    EXPECT_TRUE(model.positions().contains("m-1")) << "it stays listed";
}

TEST(Deletion, WithNothingSelectedNothingIsDeleted) {
    ModelFixture fixture;
    fill(fixture.library(), series("m", 2, at(deletionMarch5, 8)));
    AppModel& model = startShowing(fixture);
    // Cleared on purpose: startShowing selects the newest, so without this the call would delete
    // m-0.
    model.setSelectedID(std::nullopt);
    finish(fixture, model.deleteSelected());
    // Counted in the store, not the list, so a deletion that skipped only the list would still be
    // caught.
    EXPECT_EQ(storedIDs(model).size(), 2u);
}

TEST(Deletion, DeletingAllHistoryEmptiesTheLibraryAndTheList) {
    ModelFixture fixture;
    fill(fixture.library(), series("m", 3, at(deletionMarch5, 8)));
    // Every row gets a picture here, so the check on the Images folder below has three files that
    // must go.
    for (int i = 0; i < 3; ++i) writePicture(fixture.library(), "m-" + std::to_string(i) + ".jpg");
    AppModel& model = startShowing(fixture);
    const auto epoch = model.libraryEpoch();

    const auto deletion = model.deleteAll();
    // Checked before finish() runs the rest of the task, so the epoch is raised synchronously when
    // deleteAll is called, not when the store's work ends.
    EXPECT_EQ(model.libraryEpoch(), epoch + 1) << "raised before the store is asked";
    finish(fixture, deletion);
    EXPECT_TRUE(model.memories().empty());
    EXPECT_FALSE(model.selectedID().has_value());
    EXPECT_EQ(model.stats().count, 0);
    EXPECT_TRUE(HistoryStore::files(fixture.library() / "Images").empty());
    EXPECT_FALSE(model.errorMessage().has_value());
    // Deleting everything also leaves the model not recording.
    EXPECT_FALSE(model.isRecording());
}

TEST(Deletion, AFailedDeletionOfAllHistoryIsReportedAndTheListRefreshed) {
    ModelFixture fixture;
    fill(fixture.library(), series("m", 3, at(deletionMarch5, 8)));
    // m-0 and m-2 have no picture files, which is no error, so m-1 is the only row that cannot go.
    blockPicture(fixture.library(), "m-1.jpg");
    AppModel& model = startShowing(fixture);
    finish(fixture, model.deleteAll());
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith("Could not delete history: ")) << model.errorMessage()->toStdString();
    // The list is read again after the failure: the rows that did go vanish, and the survivor is
    // listed and selected.
    EXPECT_EQ(ids(model.memories()), std::vector<std::string>{"m-1"});
    EXPECT_EQ(model.selectedID(), "m-1");
}

// Another program holding the database (an sqlite3 shell's write transaction): nothing is
// deleted, no picture goes, and the owner reads why in plain words, without SQLite's.
TEST(Deletion, WhileAnotherProgramHoldsTheDatabaseNothingGoesAndTheOwnerIsToldWhy) {
    // Each case pairs the message prefix with the action expected to hit the held database.
    struct Case {
        const char* prefix;
        std::function<void(ModelFixture&, AppModel&)> run;
    };
    const Case cases[] = {
        {"Could not delete the screenshot: ",
         [](ModelFixture& fixture, AppModel& model) {
             model.setSelectedID("m-1");
             finish(fixture, model.deleteSelected());
         }},
        {"Could not delete history: ",
         [](ModelFixture& fixture, AppModel& model) { finish(fixture, model.deleteAll()); }},
        {"Could not remove expired history: ",
         [](ModelFixture& fixture, AppModel& model) {
             // Seven days against rows ten days old, so a forced run has rows to remove.
             model.setRetentionDays(7);
             finish(fixture, model.applyRetention(true));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        ModelFixture fixture;
        // Kept forever at launch, so the startup run prunes nothing before the other connection
        // takes its hold.
        fixture.settings->values["retentionDays"] = QStringLiteral("0");
        // Ten days before the fake clock's start: old enough for the seven-day retention set in
        // the third case.
        fill(fixture.library(), series("m", 3, fakeNow() - 10 * 86400));
        for (int i = 0; i < 3; ++i) writePicture(fixture.library(), "m-" + std::to_string(i) + ".jpg");
        AppModel& model = startShowing(fixture);
        // Fails at once instead of after the wait for a hold to end.
        sqlite3_busy_timeout(HistoryStoreTesting::connection(*model.store()), 0);
        // A second connection to the same database file, standing in for the other program.
        Database holder(fixture.library() / "history.sqlite");
        // BEGIN IMMEDIATE takes SQLite's write lock at once, so writes from the model's connection
        // get SQLITE_BUSY until ROLLBACK.
        holder.exec("BEGIN IMMEDIATE");

        c.run(fixture, model);
        // Compared whole, so nothing of SQLite's own text may follow the plain sentence.
        EXPECT_EQ(model.errorMessage(), QLatin1String(c.prefix) + QStringLiteral(
                                            "Another program is holding the history database. Nothing in it is lost; "
                                            "Quillory can use it again once that program lets go of it."));
        // The hold ends before the checks, and each case opens a fresh fixture and library.
        holder.exec("ROLLBACK");
        EXPECT_EQ(storedIDs(model), (std::vector<std::string>{"m-0", "m-1", "m-2"}));
        // The three pictures must survive too, not only the rows.
        EXPECT_EQ(HistoryStore::files(fixture.library() / "Images").size(), 3u);
    }
}

// What the enlarged sheet may call removed: what a deletion or the retention took out of the
// library, never what only left the list, nor what a failed deletion left in place.
TEST(Deletion, TheModelKnowsWhatItRemovedFromTheLibrary) {
    // `removed` lists, in stored order, the ids wasRemoved must answer true for after `remove`
    // runs.
    struct Case {
        const char* name;
        std::function<QCoro::Task<>(AppModel&)> remove;
        bool blocked;  // the picture of "m-1" cannot be removed
        std::vector<std::string> removed;
    };
    // Expected sets: deleting m-1 removes it; a blocked m-1 removes nothing; deleting all removes
    // all three; the one-day retention removes m-1 and m-2, two and three days old; a search that
    // empties the list removes nothing.
    const Case cases[] = {
        {"the selected one", [](AppModel& m) { return m.deleteSelected(); }, false, {"m-1"}},
        {"the selected one, failing", [](AppModel& m) { return m.deleteSelected(); }, true, {}},
        {"all history", [](AppModel& m) -> QCoro::Task<> { co_await m.deleteAll(); }, false, {"m-0", "m-1", "m-2"}},
        {"the expired", [](AppModel& m) -> QCoro::Task<> { co_await m.applyRetention(true); }, false, {"m-1", "m-2"}},
        {"nothing, only another search", [](AppModel& m) -> QCoro::Task<> {
             m.setQuery(QStringLiteral("zebra"));
             co_await m.refresh();
         },
         false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        // "m-0" now, the two others older than the one day kept below.
        std::vector<Memory> stored = {memoryAt("m-0", fakeNow()), memoryAt("m-1", fakeNow() - 2 * 86400),
                                      memoryAt("m-2", fakeNow() - 3 * 86400)};
        fill(fixture.library(), stored);
        if (c.blocked) blockPicture(fixture.library(), "m-1.jpg");
        // Kept forever at launch: only the call below removes anything.
        fixture.settings->values["retentionDays"] = QStringLiteral("0");
        AppModel& model = startShowing(fixture);
        // Only the forced retention case expects m-2 removed, so setting the period alone removes
        // nothing here.
        model.setRetentionDays(1);
        // All history is listed, so every row starts out on the list; 0.18 s is the debounce
        // before that reading runs.
        model.setDay(std::nullopt);
        fixture.advance(0.18);
        model.setSelectedID("m-1");
        finish(fixture, c.remove(model));
        std::vector<std::string> removed;
        // Only rows that wasRemoved answers true for are collected.
        for (const Memory& memory : stored)
            if (model.wasRemoved(memory)) removed.push_back(memory.id);
        EXPECT_EQ(removed, c.removed);
    }
}

// `kept` is what the store must still hold after the launch run with a one-day period.
struct CutoffCase {
    const char* name;
    double now;
    std::vector<Memory> stored;
    std::vector<std::string> kept;
};

// Spring: noon on 29 March minus 24 hours is 11:00 on the 28th, which would keep "older" at 11:30;
// the calendar cutoff, noon on the 28th, removes it. Autumn: 24 hours back is 13:00 on the 24th,
// which would drop "newer" at 12:30.
TEST(Retention, TheCutoffIsCalendarDaysAcrossAChangeOfSummerTime) {
    // A day back from noon is noon of the day before, 23 or 25 hours earlier here.
    const CutoffCase cases[] = {
        {"spring", at({2026, 3, 29}, 12),
         {memoryAt("older", at({2026, 3, 28}, 11, 30)), memoryAt("newer", at({2026, 3, 28}, 12, 30))},
         {"newer"}},
        {"autumn", at({2026, 10, 25}, 12),
         {memoryAt("older", at({2026, 10, 24}, 11, 30)), memoryAt("newer", at({2026, 10, 24}, 12, 30))},
         {"newer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fixture;
        // Set before start(), since the launch run measures its cutoff from this instant.
        fixture.clock->setNow(c.now);
        fixture.settings->values["retentionDays"] = QStringLiteral("1");
        fill(fixture.library(), c.stored);
        // No workspace is shown, so the pruning checked here is the launch run's alone.
        AppModel& model = fixture.start();
        EXPECT_EQ(storedIDs(model), c.kept);
    }
}

TEST(Retention, RunsAtMostOnceAMinuteUnlessForced) {
    ModelFixture fixture;
    fixture.settings->values["retentionDays"] = QStringLiteral("1");
    const double expired = fakeNow() - 3 * 86400;
    fill(fixture.library(), {memoryAt("first", expired)});
    AppModel& model = fixture.start();
    EXPECT_TRUE(storedIDs(model).empty()) << "the first run after launch always prunes, recording or not";

    // Adds an already expired row directly to the store, so only a retention run can remove it.
    const auto expire = [&](const std::string& id) { insert(*model.store(), {memoryAt(id, expired)}); };
    expire("second");
    // Run right after the launch run, this unforced call is skipped, and so is the one 30 s later.
    finish(fixture, model.applyRetention(false));
    fixture.advance(30);
    finish(fixture, model.applyRetention(false));
    EXPECT_EQ(storedIDs(model), std::vector<std::string>{"second"}) << "within the minute";

    // Forcing runs at once and starts a new minute from now.
    finish(fixture, model.applyRetention(true));
    EXPECT_TRUE(storedIDs(model).empty()) << "forced";
    expire("third");
    // 59 s after the forced run: still skipped.
    fixture.advance(59);
    finish(fixture, model.applyRetention(false));
    EXPECT_EQ(storedIDs(model), std::vector<std::string>{"third"}) << "the forced run restarted the minute";
    // At exactly 60 s the unforced run goes ahead.
    fixture.advance(1);
    finish(fixture, model.applyRetention(false));
    EXPECT_TRUE(storedIDs(model).empty());
}

TEST(Retention, KeepingForeverPrunesNothingEvenWhenForced) {
    ModelFixture fixture;
    fixture.settings->values["retentionDays"] = QStringLiteral("0");
    // Ten years before the fake today, far past any nonzero period.
    fill(fixture.library(), {memoryAt("ancient", at({2016, 3, 5}, 9))});
    AppModel& model = fixture.start();
    // Forcing does not override a period of 0.
    finish(fixture, model.applyRetention(true));
    EXPECT_EQ(storedIDs(model), std::vector<std::string>{"ancient"});
}

TEST(Retention, AFailedRunIsReportedAndStillCountsAsTheMinutesRun) {
    ModelFixture fixture;
    fixture.settings->values["retentionDays"] = QStringLiteral("7");
    const double expired = fakeNow() - 10 * 86400;
    // "gone" is a minute older than "stuck" and has no picture file, so only "stuck" can fail.
    fill(fixture.library(), {memoryAt("stuck", expired), memoryAt("gone", expired - 60)});
    blockPicture(fixture.library(), "stuck.jpg");
    AppModel& model = fixture.start();
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith("Could not remove expired history: "))
        << model.errorMessage()->toStdString();
    EXPECT_EQ(storedIDs(model), std::vector<std::string>{"stuck"});

    // Right after the failed launch run, this unforced run is skipped, so "later" stays alongside
    // "stuck".
    insert(*model.store(), {memoryAt("later", expired)});
    finish(fixture, model.applyRetention(false));
    EXPECT_EQ(storedIDs(model).size(), 2u);
}

}  // namespace
}  // namespace quillory
