/*
 * Checks that a write refused inside its transaction leaves no transaction open. For each kind of
 * write, a trigger refuses the statement it runs, and then a later save and a reopening show
 * whether that save was committed.
 */
#include "core/store/store_error.h"

#include "store_write_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillory;
using namespace quillory::testing;

// A write that fails inside its transaction must leave none open: otherwise every later save
// joins that transaction, seems to succeed, and is gone once the library is closed.
TEST(FailedWrites, LeaveNoTransactionForLaterSavesToVanishIn) {
    // Each case pairs a write with a trigger that aborts the first statement of the kind that
    // write has to run.
    const struct {
        const char* what;
        const char* trigger;
        std::function<void(HistoryStore&)> write;
    } cases[] = {
        {"deletion", "CREATE TRIGGER refuse BEFORE DELETE ON memories BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [](HistoryStore& store) { store.deleteMemory("a"); }},
        {"pruning", "CREATE TRIGGER refuse BEFORE DELETE ON memories BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [](HistoryStore& store) { store.prune(2'000'000'000); }},
        {"vector batch", "CREATE TRIGGER refuse BEFORE INSERT ON embeddings BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [](HistoryStore& store) { store.saveEmbeddings({{"a", Vector({1, 0})}}, "m"); }},
        {"sealing", "CREATE TRIGGER refuse BEFORE UPDATE ON memories BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [](HistoryStore& store) {
             store.setVault(testVault());
             store.sealExistingPictures(10);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        {
            HistoryStore store(folder.path());
            store.save(memoryNamed("a"), jpegOf(100));
            // The trigger is added through a separate connection while the store stays open.
            Database(folder.path() / "history.sqlite").exec(c.trigger);
            try {
                c.write(store);
                ADD_FAILURE() << "written";
            } catch (const StoreError& error) {
                EXPECT_EQ(error.message(), "refused");
            }
            // If a transaction were still open, "b" would join it and disappear when the store
            // closed.
            store.save(memoryNamed("b", 1'700'000'100), jpegOf(100));
        }
        // Reopening shows only what actually reached the file.
        HistoryStore reopened(folder.path());
        std::vector<std::string> found;
        for (const auto& m : reopened.fetch("wordb", std::nullopt, std::nullopt, 10, false)) found.push_back(m.id);
        EXPECT_EQ(found, std::vector<std::string>{"b"});
        // A count of two means "a" survived the refused write and "b" was committed.
        EXPECT_EQ(reopened.stats().count, 2);
    }
}
