#include "core/store/store_error.h"

#include "store_write_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <thread>

using namespace quillory;
using namespace quillory::testing;

namespace {

class Deleting : public ::testing::Test {
protected:
    void fill(int count) { insertMemories(library.store, count); }
    // An index entry no row holds: only a rebuild of the index drops it. Planted once the
    // store's check has ended, which would take it for the damage it is.
    void plantGhost() {
        library.store.waitForCheck();
        library.database.exec("INSERT INTO memory_search(rowid, id, app_name, title, link, text) "
                              "VALUES (999999, 'ghost', '', '', '', 'ghostword')");
    }
    bool rebuilt() { return library.matches("ghostword") == "0"; }
    std::string secureDelete() {
        return library.value("SELECT v FROM memory_search_config WHERE k = 'secure-delete'");
    }

    Library library;
};

}  // namespace

TEST_F(Deleting, RemovesEverythingOfTheMemory) {
    library.store.save(memoryNamed("a"), jpegOf(300));
    library.store.save(memoryNamed("b"), jpegOf(300));
    library.store.saveEmbeddings({{"a", Vector({1, 0})}, {"b", Vector({0, 1})}}, "m1");
    library.store.saveEmbeddings({{"a", Vector({1, 1})}}, "m2");

    library.store.deleteMemory("a");
    EXPECT_EQ(fileNames(library.images()), std::set<std::string>{"b.jpg"});
    EXPECT_EQ(library.value("SELECT group_concat(id) FROM memories"), "b");
    EXPECT_EQ(library.matches("worda"), "0");
    EXPECT_EQ(library.matches("wordb"), "1");
    EXPECT_EQ(library.value("SELECT sum(count) FROM memory_slots"), "1");
    EXPECT_EQ(library.value("SELECT group_concat(id || ':' || model) FROM embeddings"), "b:m1");

    library.store.deleteMemory("unknown");
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "1");
}

// Few deletions purge their terms through secure-delete; from one per hundred remaining on,
// the index is rebuilt once, with secure-delete paused for it and switched on again after.
TEST_F(Deleting, ChoosesBetweenPurgingAndRebuilding) {
    struct Case {
        const char* what;
        int before;     // memories before the deletion
        int deleted;    // the oldest ones go
        bool purges;    // whether the library accepted secure-delete
        bool rebuilds;
    };
    const Case cases[] = {
        {"1 of 1000", 1000, 1, true, false},       // 100 < 999
        {"10 of 1000", 1000, 10, true, true},      // 1000 >= 990
        {"the last one", 1, 1, true, true},        // 100 >= 0
        {"1 of 1000 without secure-delete", 1000, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library.store.deleteAll();
        fill(c.before);
        plantGhost();
        HistoryStoreTesting::setPurgesDeletedTerms(library.store, c.purges);
        library.store.prune(1'700'000'000 + c.deleted);
        EXPECT_EQ(library.value("SELECT count(*) FROM memories"), std::to_string(c.before - c.deleted));
        EXPECT_EQ(rebuilt(), c.rebuilds);
        EXPECT_EQ(library.matches("wordm0"), "0");
        EXPECT_EQ(secureDelete(), "1");
        if (!rebuilt()) {
            library.database.exec("INSERT INTO memory_search(memory_search, rowid, id, app_name, title, link, text) "
                                  "VALUES ('delete', 999999, 'ghost', '', '', '', 'ghostword')");
        }
        // The index agrees with the rows left.
        library.database.exec("INSERT INTO memory_search(memory_search, rank) VALUES('integrity-check', 1)");
    }
}

TEST_F(Deleting, PrunesStrictlyBeforeTheDate) {
    fill(3);
    library.store.prune(1'700'000'001);
    EXPECT_EQ(library.value("SELECT group_concat(id) FROM memories ORDER BY timestamp"), "m1,m2");
    library.store.prune(1'700'000'001.5);
    EXPECT_EQ(library.value("SELECT group_concat(id) FROM memories ORDER BY timestamp"), "m2");
}

// NaN or infinity would be compared as text, above every time: everything would go.
TEST_F(Deleting, RefusesANonFiniteDate) {
    fill(3);
    for (double date : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(library.store.prune(date), StoreError);
    }
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "3");
}

// A row's file name becomes a path only when it is a plain name in Images.
TEST_F(Deleting, NeverRemovesFilesOutsideImages) {
    std::ofstream(library.folder.path() / "victim") << "keep me";
    Memory crafted = memoryNamed("crafted");
    crafted.filename = "../victim";
    Memory absolute = memoryNamed("absolute");
    absolute.filename = (library.folder.path() / "victim").string();
    HistoryStoreTesting::insert(library.store, {crafted, absolute});

    library.store.deleteMemory("crafted");
    library.store.deleteMemory("absolute");
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "0");
    EXPECT_EQ(fileBytes(library.folder.path() / "victim"), "keep me");

    HistoryStoreTesting::insert(library.store, {crafted});
    library.store.deleteAll();
    EXPECT_EQ(fileBytes(library.folder.path() / "victim"), "keep me");
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "0");
}

// A reader (the assistant's server) keeps the log from being truncated: the deletion stands
// and is no failure.
TEST_F(Deleting, AHeldBackCheckpointIsNoFailure) {
    library.store.save(memoryNamed("a"), jpegOf(100));
    library.store.save(memoryNamed("b"), jpegOf(100));
    Database reader(library.folder.path() / "history.sqlite");
    reader.exec("BEGIN");
    EXPECT_EQ(reader.value("SELECT count(*) FROM memories"), "2");

    EXPECT_NO_THROW(library.store.deleteMemory("a"));
    EXPECT_GT(std::filesystem::file_size(library.folder.path() / "history.sqlite-wal"), 0u);  // not truncated
    reader.exec("COMMIT");
    EXPECT_EQ(library.value("SELECT group_concat(id) FROM memories"), "b");
    EXPECT_EQ(fileNames(library.images()), std::set<std::string>{"b.jpg"});
}

// An entry of Images that cannot be removed (here a folder under a picture's name) keeps its
// own row and fails the deletion; every other memory of the batch goes whole.
TEST_F(Deleting, APictureThatCannotBeRemovedKeepsOnlyItsOwnRow) {
    for (int i = 0; i < 4; ++i) library.store.save(memoryNamed("m" + std::to_string(i), 1'700'000'000 + i), jpegOf(100));
    library.store.saveEmbeddings({{"m0", Vector({1, 0})}, {"m1", Vector({1, 0})}}, "m");
    std::filesystem::remove(library.images() / "m1.jpg");
    std::filesystem::create_directories(library.images() / "m1.jpg" / "inside");
    std::filesystem::remove(library.images() / "m2.jpg");  // already gone: no failure of its own
    std::ofstream(library.pending() / "old.jpg");
    const auto ids = [&] { return library.value("SELECT group_concat(id) FROM (SELECT id FROM memories ORDER BY id)"); };

    EXPECT_THROW(library.store.prune(1'700'000'002.5), std::filesystem::filesystem_error);
    EXPECT_EQ(ids(), "m1,m3");
    EXPECT_EQ(fileNames(library.images()), std::set<std::string>{"m3.jpg"});
    EXPECT_EQ(library.value("SELECT group_concat(id) FROM embeddings"), "m1");
    EXPECT_EQ(library.store.stats().count, 2);
    EXPECT_EQ(library.matches("wordm0"), "0");
    EXPECT_EQ(library.matches("wordm1"), "1");

    EXPECT_THROW(library.store.deleteMemory("m1"), std::filesystem::filesystem_error);
    EXPECT_EQ(ids(), "m1,m3");
    EXPECT_THROW(library.store.deleteAll(), std::filesystem::filesystem_error);
    EXPECT_EQ(ids(), "m1");
    EXPECT_EQ(library.value("SELECT count(*) FROM embeddings"), "0");
    EXPECT_TRUE(fileNames(library.images()).empty());
    EXPECT_TRUE(fileNames(library.pending()).empty());
    EXPECT_EQ(library.value("SELECT sum(count) FROM memory_slots"), "1");

    std::filesystem::remove_all(library.images() / "m1.jpg");
    library.store.deleteAll();
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "0");
}

TEST_F(Deleting, DeletesAllAndTidiesTheFolders) {
    library.store.save(memoryNamed("a"), jpegOf(100));
    library.store.saveEmbeddings({{"a", Vector({1, 0})}}, "m");
    library.database.exec("INSERT INTO embeddings VALUES ('orphan', 'm', x'003c')");
    std::ofstream(library.images() / "stray.jpg") << "x";
    std::ofstream(library.images() / ".hidden") << "x";
    std::ofstream(library.pending() / "old.jpg");
    std::filesystem::create_directory(library.images() / "folder");

    library.store.deleteAll();
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "0");
    EXPECT_EQ(library.value("SELECT count(*) FROM embeddings"), "0");
    EXPECT_EQ(library.value("SELECT count(*) FROM memory_slots"), "0");
    EXPECT_TRUE(fileNames(library.images()).empty());
    EXPECT_TRUE(fileNames(library.pending()).empty());
    EXPECT_TRUE(std::filesystem::is_directory(library.images() / "folder"));  // only files go
    EXPECT_TRUE(std::filesystem::is_directory(library.pending()));
}

// What a deletion removes is gone from the database's files as soon as the store's own check,
// reading beside it (as it does right after opening, when retention runs), lets go of the
// database: the checkpoint it held back is made then.
TEST(DeletedText, IsGoneFromTheFilesOnceTheCheckBesideTheStoreLetsGo) {
    TempFolder folder;
    const auto database = folder.path() / "history.sqlite";
    const auto filesHold = [&](const std::string& word) {
        return (fileBytes(database) + fileBytes(folder.path() / "history.sqlite-wal")).find(word) != std::string::npos;
    };
    const Memory secret{"a", 1'700'000'000, "Editor", "", "the passphrase is zanzibarite", "a.jpg", 0, "", ""};
    {
        HistoryStore store(folder.path());
        store.save(secret, jpegOf(100));
        store.save(memoryNamed("b", 1'700'000'001), jpegOf(100));
    }
    ASSERT_TRUE(filesHold("zanzibarite"));

    std::optional<HistoryStoreTesting::HeldChecks> reading(std::in_place, true);
    HistoryStore store(folder.path());
    while (!HistoryStoreTesting::checksHoldingARead()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    store.deleteMemory("a");
    reading.reset();
    EXPECT_EQ(store.waitForCheck(), std::vector<std::string>{});
    EXPECT_FALSE(filesHold("zanzibarite"));
}
