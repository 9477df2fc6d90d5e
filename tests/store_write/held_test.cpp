// Another program holding the database, as an sqlite3 shell's write transaction does: a write
// fails with the owner's words for it and leaves the library as it was, and a short hold is
// waited out.
#include "core/store/store_error.h"

#include "store_write_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

using namespace quillory;
using namespace quillory::testing;

namespace {

// Everything a write could change: the rows with their sizes, the vectors, and every file of
// Images and Pending with its bytes.
struct LibraryState {
    // Each memory's id and stored size, ordered by id so that two snapshots compare row for row.
    std::vector<std::vector<std::string>> rows;
    // The per-slot, per-app counters, which a write has to keep in step with the memories rows.
    std::vector<std::vector<std::string>> slots;
    std::vector<std::vector<std::string>> vectors;
    std::map<std::string, std::string> files;

    // The defaulted comparison covers every field, so one EXPECT_EQ checks the database and the
    // files together.
    bool operator==(const LibraryState&) const = default;
};

// Reads through library.database, the test's own connection, not through the store being tested.
LibraryState stateOf(Library& library) {
    LibraryState state;
    state.rows = library.database.rows("SELECT id, bytes FROM memories ORDER BY id");
    state.slots = library.database.rows("SELECT slot, app_name, count, bytes FROM memory_slots ORDER BY slot, app_name");
    state.vectors = library.database.rows("SELECT id, model FROM embeddings ORDER BY id, model");
    // Both folders are read because a save can leave a picture in Images and a marker in Pending.
    for (const auto& folder : {library.images(), library.pending()}) {
        for (const auto& file : HistoryStore::files(folder)) {
            std::ifstream in(file, std::ios::binary);
            // Files are keyed by name and kept whole, so a picture rewritten in place, as sealing
            // does, shows up as a change.
            state.files[file.filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return state;
}

}  // namespace

TEST(HeldDatabase, AWriteFailsInPlainWordsAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(HistoryStore&)> write;
    };
    // Each case runs a different kind of write against a library in the same starting state, and
    // every one must end in the held error.
    const Case cases[] = {
        {"saving", [](HistoryStore& store) { store.save(memoryNamed("c", 1'700'000'002), jpegOf(90)); }},
        {"deleting a screenshot", [](HistoryStore& store) { store.deleteMemory("a"); }},
        {"removing expired history", [](HistoryStore& store) { store.prune(1'800'000'000); }},
        {"deleting all history", [](HistoryStore& store) { store.deleteAll(); }},
        {"tidying the folders", [](HistoryStore& store) { store.reconcile(60); }},
        {"sealing pictures saved without a key",
         [](HistoryStore& store) {
             // The library has no key at first, so the picture saved in it is plain and sealing
             // has something to rewrite.
             store.setVault(testVault());
             store.sealExistingPictures(10);
         }},
        {"storing vectors", [](HistoryStore& store) { store.saveEmbeddings({{"b", Vector({1, 0})}}, "model"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh Library, so nothing one case changed is carried into the next.
        Library library;
        library.store.save(memoryNamed("a"), jpegOf(100));
        library.store.save(memoryNamed("b", 1'700'000'001), jpegOf(120));
        // The vector for "a" gives the deleting and pruning cases a row in embeddings that they
        // could remove.
        library.store.saveEmbeddings({{"a", Vector({0, 1})}}, "model");
        // Fails at once instead of after the wait for a hold to end.
        sqlite3_busy_timeout(HistoryStoreTesting::connection(library.store), 0);
        const LibraryState before = stateOf(library);

        // BEGIN IMMEDIATE takes the write lock on the test's connection at once, so any write from
        // the store's connection finds the database busy.
        library.database.exec("BEGIN IMMEDIATE");
        try {
            c.write(library.store);
            ADD_FAILURE() << "the write went through";
        } catch (const StoreError& error) {
            EXPECT_TRUE(error.isHeld());
            EXPECT_FALSE(error.isDamage());
            EXPECT_EQ(error.message(), StoreError::heldMessage);
            EXPECT_STREQ(error.what(), std::string(StoreError::heldMessage).c_str());
        }
        // Rolling back releases the lock before the snapshot is taken again; the hold itself
        // changed nothing.
        library.database.exec("ROLLBACK");
        EXPECT_EQ(stateOf(library), before);
    }
}

// The store's busy timeout is left as it is here, so the save waits for the lock instead of
// failing.
TEST(HeldDatabase, AShortHoldIsWaitedOut) {
    Library library;
    library.database.exec("BEGIN IMMEDIATE");
    // The thread commits after 300 ms, and it is joined before library leaves scope.
    std::thread release([&library] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        library.database.exec("COMMIT");
    });
    EXPECT_NO_THROW(library.store.save(memoryNamed("a"), jpegOf(100)));
    release.join();
    // A count of one shows the save went through once the hold ended.
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "1");
}
