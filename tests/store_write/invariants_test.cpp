/*
 * Checks that HistoryStore keeps its rows, search index, slot counters, picture files and vectors
 * in agreement. The first test runs a seeded random mix of saves, deletions, prunes and vector
 * batches, keeping its own model of the live and deleted ids, and compares the library against
 * that model at the end. The second test forks a child that saves and is killed right after a
 * chosen SaveSteps step. It then ages the marker that is left behind and reopens the store with
 * reconcile. The save must turn out either complete or wholly absent.
 */
#include "core/store/save_steps.h"

#include "store_write_support.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

using namespace quillory;
using namespace quillory::testing;

namespace {

// What a library must hold after any run of operations.
void expectConsistent(Library& library, const std::set<std::string>& live, const std::set<std::string>& deleted) {
    // Slot counters equal a count over the rows.
    EXPECT_EQ(library.database.rows("SELECT slot, app_name, count, bytes FROM memory_slots ORDER BY 1, 2"),
              library.database.rows("SELECT " + HistoryStore::slot("timestamp") +
                                    ", app_name, count(*), sum(bytes) FROM memories GROUP BY 1, 2 ORDER BY 1, 2"));
    // The FTS5 integrity-check command, given rank 1, also compares the index with its content
    // table, so any mismatch makes the statement fail.
    library.database.exec("INSERT INTO memory_search(memory_search, rank) VALUES('integrity-check', 1)");
    // Every memory's text holds "word" followed by its id, so a deleted id has to match nothing
    // and a live id exactly one row.
    for (const auto& id : deleted) EXPECT_EQ(library.matches("word" + id), "0") << id;
    for (const auto& id : live) EXPECT_EQ(library.matches("word" + id), "1") << id;

    // Images must hold exactly one id.jpg for each live memory, with no file left over and none
    // missing.
    std::set<std::string> pictures;
    for (const auto& id : live) pictures.insert(id + ".jpg");
    EXPECT_EQ(fileNames(library.images()), pictures);
    EXPECT_TRUE(fileNames(library.pending()).empty());
    // No vector may outlive the memory it belongs to.
    EXPECT_EQ(library.value("SELECT count(*) FROM embeddings WHERE id NOT IN (SELECT id FROM memories)"), "0");
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), std::to_string(live.size()));
}

}  // namespace

// Random saves, deletions, prunes and vectors, large and small deletions alike (secure-delete
// and rebuild), keep rows, index, counters, files and vectors in step.
TEST(Invariants, HoldAfterRandomSavesAndDeletions) {
    // Hundreds of flushed files and commits: in memory where the system offers it, as the
    // test is about consistency, not durability.
    std::error_code ignored;
    // TMPDIR is pointed at /dev/shm only when that folder exists and is writable.
    const bool inMemory = std::filesystem::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0;
    ScopedEnvironment temporary("TMPDIR", inMemory ? std::optional<std::string>("/dev/shm") : std::nullopt);
    Library library(testVault());
    // A fixed seed makes the sequence repeatable, so a failing run can be replayed.
    std::mt19937 random(20240611);
    std::set<std::string> live, deleted;
    std::map<std::string, double> times;
    const char* apps[] = {"Editor", "Browser", "Terminal"};
    int next = 0;

    const auto save = [&] {
        const std::string id = "s" + std::to_string(next++);
        // All times fall within one day after 1'700'000'000, the same range the prunes below draw
        // their cut-offs from.
        const double time = 1'700'000'000 + std::uniform_real_distribution<double>(0, 86'400)(random);
        // Pictures of 200 to 499 bytes, seeded by next so that they differ, are spread over three
        // app names and so over several slots.
        library.store.save(memoryNamed(id, time, apps[random() % 3]), jpegOf(200 + random() % 300, next));
        live.insert(id);
        times[id] = time;
    };
    for (int i = 0; i < 150; ++i) save();

    for (int step = 0; step < 250; ++step) {
        // Actions 0 to 4 save (half the steps), 5 to 7 delete, 8 prunes and 9 stores vectors.
        const int action = static_cast<int>(random() % 10);
        if (action < 5 || live.empty()) {
            save();
        } else if (action < 8) {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            // One deletion in eight asks for an id that does not exist; live.erase then returns 0,
            // so deleted stays as it was.
            const std::string id = random() % 8 == 0 ? "no-such-id" : *it;
            library.store.deleteMemory(id);
            if (live.erase(id)) deleted.insert(id);
        } else if (action == 8) {
            // Usually a sliver of the oldest, sometimes a large part.
            const double span = random() % 4 == 0 ? 30'000 : 300;
            // The model drops every memory strictly before the cut-off, the same rule prune keeps
            // when it leaves a memory stamped exactly at it.
            const double before = 1'700'000'000 + std::uniform_real_distribution<double>(0, span)(random);
            library.store.prune(before);
            for (auto it = live.begin(); it != live.end();) {
                if (times[*it] < before) {
                    deleted.insert(*it);
                    it = live.erase(it);
                } else {
                    ++it;
                }
            }
        } else {
            std::vector<HistoryStore::StoredVector> batch;
            for (const auto& id : live)
                if (random() % 3 == 0) batch.push_back({id, Vector({float(random() % 7), 1, 2})});
            library.store.saveEmbeddings(batch, random() % 2 ? "a" : "b");
        }
    }
    // These guards show that the run really deleted something and still holds many rows to check.
    ASSERT_FALSE(deleted.empty());
    ASSERT_GT(live.size(), 100u);
    expectConsistent(library, live, deleted);
}

namespace {

// The hook lambda captures nothing, so it learns the step through this global, which is set only
// in the child.
SaveSteps::Step stopAt;

// Saves "x" in a child process that ends abruptly right after `step` (no destructor, no
// clean-up), the way a crash or a kill would.
void saveInterruptedAfter(const std::filesystem::path& root, SaveSteps::Step step) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's memory is its own copy, so setting the hook here leaves the parent's hook
        // untouched.
        stopAt = step;
        SaveSteps::setHook([](SaveSteps::Step reached) {
            // _exit skips destructors and clean-up, so the files stay exactly as they were at that
            // step.
            if (reached == stopAt) _exit(0);
        });
        try {
            HistoryStore store(root, testVault());
            store.save(memoryNamed("x"), jpegOf(5000));
        } catch (...) {
        }
        // The child only gets here if the hook never fired; exit status 1 makes the parent's check
        // fail.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not stop there";
}

}  // namespace

TEST(Invariants, AnInterruptedSaveEndsFullySavedOrFullyAbsent) {
    using Step = SaveSteps::Step;
    // The flag says whether "x" must be present afterwards: only once its row is inserted does the
    // save count as done.
    const std::pair<Step, bool> cases[] = {
        {Step::markerWritten, false},
        {Step::temporaryWritten, false},
        {Step::pictureWritten, false},
        {Step::rowInserted, true},
    };
    for (const auto& [step, saved] : cases) {
        SCOPED_TRACE(static_cast<int>(step));
        TempFolder folder;
        {
            HistoryStore before(folder.path(), testVault());
            before.save(memoryNamed("kept"), jpegOf(100));
        }
        saveInterruptedAfter(folder.path(), step);
        // At every step the child stopped at, the marker x.jpg is already in Pending.
        ASSERT_EQ(fileNames(folder.path() / "Pending"), std::set<std::string>{"x.jpg"});

        // The next start, once the marker is older than the grace.
        const timeval old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
        ::utimes((folder.path() / "Pending" / "x.jpg").c_str(), old);
        // With the marker aged 120 seconds and a grace of 60, reconcile treats the save as
        // abandoned.
        HistoryStore store(folder.path(), testVault());
        store.reconcile(60);

        Database database(folder.path() / "history.sqlite");
        EXPECT_TRUE(fileNames(folder.path() / "Pending").empty());
        if (saved) {
            EXPECT_EQ(fileNames(folder.path() / "Images"), (std::set<std::string>{"kept.jpg", "x.jpg"}));
            EXPECT_EQ(database.value("SELECT group_concat(id) FROM (SELECT id FROM memories ORDER BY id)"), "kept,x");
            EXPECT_EQ(store.picture("x.jpg"), jpegOf(5000));
        } else {
            EXPECT_EQ(fileNames(folder.path() / "Images"), std::set<std::string>{"kept.jpg"});
            EXPECT_EQ(database.value("SELECT group_concat(id) FROM memories"), "kept");
            // The same screenshot can be saved again.
            store.save(memoryNamed("x"), jpegOf(5000));
            EXPECT_EQ(store.picture("x.jpg"), jpegOf(5000));
        }
        EXPECT_EQ(store.picture("kept.jpg"), jpegOf(100));
        // The slot totals still agree with the rows after recovery, whichever way the save ended.
        EXPECT_EQ(database.value("SELECT sum(count) || ' ' || sum(bytes) FROM memory_slots"),
                  database.value("SELECT count(*) || ' ' || sum(bytes) FROM memories"));
    }
}
