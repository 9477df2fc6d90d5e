/*
 * Exercises opening a history library: first-time creation with owner-only folders and files,
 * migrating older schemas step by step to version 5, and refusing damaged, empty or unreadable
 * databases without writing into them. It also covers the read-only opening that runs beside the
 * application. Helpers build a first-release database by hand, recount slot counters independently
 * of the triggers, and dump rows for before/after comparisons. Each test works in its own
 * TempFolder, and Database opens the same file directly so a test can inspect or tamper with what
 * HistoryStore left.
 */
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "core/store/store_error.h"

#include "history_store_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using quillory::HistoryStore;
using quillory::HistoryStoreTesting;
using quillory::Memory;
using quillory::StoreError;
using quillory::testing::Database;
using quillory::testing::fileBytes;
using quillory::testing::TempFolder;

namespace {

// Permission bits, set-id and sticky bits included, of whatever the path resolves to; ::stat
// follows links. A path that cannot be examined gives 0, so a missing file fails every mode
// expectation below.
unsigned mode(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

using Rows = std::vector<std::vector<std::string>>;

// The memory_search_% names are the full-text table's own shadow tables and sqlite_% are SQLite's
// internals. Leaving both out makes the list depend only on the objects the schema creates.
Rows schemaObjects(Database& db) {
    return db.rows(
        "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' AND name NOT LIKE 'memory_search_%' "
        "ORDER BY type, name");
}

// Bundle id, title and link stay empty and the filename is the id plus ".jpg", so tests only spell
// out the fields that matter to them.
Memory memory(std::string id, double timestamp, std::string app, std::int64_t bytes, std::string text = "") {
    return Memory{id, timestamp, std::move(app), "", std::move(text), id + ".jpg", bytes, "", ""};
}

// The rows a library holds, slot counters included, for before/after comparisons.
Rows contents(Database& db) {
    // Memories come first in rowid order and the slot rows are appended to the same list, so a
    // change to either table makes two snapshots differ.
    auto rows = db.rows("SELECT id, timestamp, app_name, bundle_id, text, filename, bytes, title, link "
                        "FROM memories ORDER BY rowid");
    for (auto& row : db.rows("SELECT slot, app_name, count, bytes FROM memory_slots ORDER BY slot, app_name"))
        rows.push_back(row);
    return rows;
}

// A library made by the first release: seven columns and a full-text table of its own with
// triggers under the names the current schema uses; its full-text table was FTS5 or FTS4.
void buildVersion1(const fs::path& root, int userVersion,
                   const std::string& fullText = "fts5(id UNINDEXED, text)") {
    fs::create_directories(root);
    Database db(root / "history.sqlite");
    // The rows straddle the 900-second slot boundaries: a (-1) falls in slot -1, b (0) and c
    // (899.9) in slot 0, and d (900) in slot 1. "invoice" appears in c and e and "chair" in d and
    // e, which the migration tests search for.
    db.exec(R"sql(PRAGMA journal_mode=WAL;
CREATE TABLE memories (id TEXT PRIMARY KEY, timestamp REAL NOT NULL, app_name TEXT NOT NULL,
  bundle_id TEXT NOT NULL, text TEXT NOT NULL, filename TEXT NOT NULL, bytes INTEGER NOT NULL);
CREATE INDEX memories_time ON memories(timestamp);
CREATE VIRTUAL TABLE memory_search USING )sql" + fullText + R"sql(;
CREATE TRIGGER memories_insert AFTER INSERT ON memories BEGIN
  INSERT INTO memory_search(id, text) VALUES (new.id, new.text); END;
CREATE TRIGGER memories_delete AFTER DELETE ON memories BEGIN
  DELETE FROM memory_search WHERE id = old.id; END;
INSERT INTO memories VALUES ('a', -1, 'Terminal', 'org.term', 'make test failed', 'a.jpg', 10);
INSERT INTO memories VALUES ('b', 0, 'Terminal', 'org.term', 'compiler warning', 'b.jpg', 20);
INSERT INTO memories VALUES ('c', 899.9, 'Terminal', 'org.term', 'linker invoice', 'c.jpg', 30);
INSERT INTO memories VALUES ('d', 900, 'Terminal', '', 'garden chair', 'd.jpg', 40);
INSERT INTO memories VALUES ('e', 450, 'Firefox', 'org.mozilla', 'blue chair invoice', 'e.jpg', 50);
INSERT INTO memories VALUES ('f', 1700000000.25, 'Firefox', 'org.mozilla', '', 'f.jpg', 60);
)sql");
    // Set after the build, so the same first-release layout can be labelled version 0 or version
    // 1.
    db.exec("PRAGMA user_version = " + std::to_string(userVersion));
}

// The counters a GROUP BY over the memories gives, with the slot computed here.
Rows slotsCountedByHand(Database& db) {
    // Keyed by (slot, app name); std::map keeps them in slot-then-name order, matching the ORDER
    // BY of the memory_slots queries compared against it.
    std::map<std::pair<long long, std::string>, std::pair<long long, long long>> slots;
    for (const auto& row : db.rows("SELECT timestamp, app_name, bytes FROM memories")) {
        // The slot is floor(timestamp / 900): -1 gives floor(-0.0011) = -1, 899.9 gives 0, and 900
        // gives 1.
        auto& [count, bytes] = slots[{static_cast<long long>(std::floor(std::stod(row[0]) / 900)), row[1]}];
        ++count;
        bytes += std::stoll(row[2]);
    }
    Rows rows;
    for (const auto& [key, value] : slots)
        rows.push_back({std::to_string(key.first), key.second, std::to_string(value.first), std::to_string(value.second)});
    return rows;
}

// Sorted by type and then name, as schemaObjects orders its result.
const Rows expectedSchema = {
    {"index", "memories_app"},     {"index", "memories_time"},
    {"table", "embeddings"},       {"table", "memories"},
    {"table", "memory_search"},    {"table", "memory_slots"},
    {"trigger", "memories_delete"}, {"trigger", "memories_embedding_delete"},
    {"trigger", "memories_insert"},
};

}  // namespace

TEST(HistoryStoreOpen, NewFolderGetsPrivateFoldersAndTheCurrentSchema) {
    TempFolder temp;
    const auto root = temp.path() / "deep" / "library";
    // With umask 0 the process would create folders as 0777, so any 0700 or 0600 seen below must
    // come from the store tightening them itself.
    const mode_t previous = ::umask(0);  // the modes must not depend on the umask
    {
        HistoryStore store(root);
        EXPECT_EQ(store.schemaVersion(), 5);
        EXPECT_TRUE(store.purgesDeletedTerms());
        EXPECT_EQ(store.images(), root / "Images");
        // Writing a row makes SQLite create the -wal and -shm files whose modes are checked after
        // the store closes.
        HistoryStoreTesting::insert(store, {memory("a", 1, "App", 5)});  // brings the log files
        for (const auto& folder : {temp.path() / "deep", root, root / "Images", root / "Pending"})
            EXPECT_EQ(mode(folder), 0700u) << folder;
    }
    ::umask(previous);
    // The log and index files may be removed when the last connection closes, so each one is
    // checked only if it is still there.
    for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"}) {
        if (fs::exists(root / name)) {
            EXPECT_EQ(mode(root / name), 0600u) << name;
        }
    }
    // The main database must exist, so it is checked outside the loop, where a missing file reads
    // as mode 0 and fails.
    EXPECT_EQ(mode(root / "history.sqlite"), 0600u);

    Database db(root / "history.sqlite");
    EXPECT_EQ(db.value("PRAGMA user_version"), "5");
    EXPECT_EQ(db.value("PRAGMA journal_mode"), "wal");
    // FTS5's secure-delete option set to 1 in the full-text configuration table; a fresh library
    // must have it on.
    EXPECT_EQ(db.value("SELECT v FROM memory_search_config WHERE k = 'secure-delete'"), "1");
    EXPECT_EQ(schemaObjects(db), expectedSchema);
    const Rows columns = db.rows("SELECT name FROM pragma_table_info('memories')");
    EXPECT_EQ(columns, (Rows{{"id"}, {"timestamp"}, {"app_name"}, {"bundle_id"}, {"text"}, {"filename"}, {"bytes"},
                             {"title"}, {"link"}}));
}

TEST(HistoryStoreOpen, ExistingFoldersBecomeTheOwnersOnly) {
    TempFolder temp;
    const auto root = temp.path() / "library";
    fs::create_directories(root / "Images");
    // The library starts as 0750 with an Images folder but no Pending folder. Opening must tighten
    // both existing folders and create the missing one at 0700.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    HistoryStore store(root);
    EXPECT_EQ(mode(root), 0700u);
    EXPECT_EQ(mode(root / "Images"), 0700u);
    EXPECT_EQ(mode(root / "Pending"), 0700u);
}

TEST(HistoryStoreOpen, AFileInPlaceOfTheFolderFails) {
    TempFolder temp;
    std::ofstream(temp.path() / "library") << "x";
    // A regular file where the library folder should be surfaces as a filesystem_error, not a
    // StoreError.
    EXPECT_THROW(HistoryStore(temp.path() / "library"), fs::filesystem_error);
    std::ofstream(temp.path() / "Images") << "x";
    // The root is now a usable folder, but its Images entry is a file, and that fails the same
    // way.
    EXPECT_THROW(HistoryStore(temp.path()), fs::filesystem_error);
}

TEST(HistoryStoreOpen, ReopeningChangesNothing) {
    TempFolder temp;
    Rows before;
    {
        HistoryStore store(temp.path());
        HistoryStoreTesting::insert(store, {memory("a", 100, "App", 5, "one"), memory("b", 200, "App", 6, "two")});
        Database db(temp.path() / "history.sqlite");
        // Snapshot taken while the first store is still open, after its inserts and trigger
        // updates.
        before = contents(db);
    }
    {
        HistoryStore store(temp.path());
        EXPECT_EQ(store.schemaVersion(), 5);
    }
    Database db(temp.path() / "history.sqlite");
    EXPECT_EQ(contents(db), before);
    EXPECT_EQ(schemaObjects(db), expectedSchema);
    EXPECT_EQ(db.value("SELECT v FROM memory_search_config WHERE k = 'secure-delete'"), "1");

    // A newer library than this release knows opens as it is.
    db.exec("PRAGMA user_version = 7");
    HistoryStore newer(temp.path());
    // No migration runs backwards or fails: the version is reported as found and the rows are
    // untouched.
    EXPECT_EQ(newer.schemaVersion(), 7);
    EXPECT_EQ(contents(db), before);
}

// Opening a library the application made writes nothing into its files: a damaged one must
// stay as it was for the owner to copy, and an undamaged one has nothing to change.
TEST(HistoryStoreOpen, ReopeningWritesNothingIntoTheFiles) {
    TempFolder temp;
    {
        HistoryStore store(temp.path());
        HistoryStoreTesting::insert(store, {memory("a", 100, "App", 5, "one")});
    }
    // Snapshot taken after the first store closed, when all committed pages are in the main file.
    const std::string database = fileBytes(temp.path() / "history.sqlite");
    {
        HistoryStore store(temp.path());
        EXPECT_TRUE(store.purgesDeletedTerms());
        EXPECT_EQ(store.stats().count, 1);
    }
    EXPECT_TRUE(fileBytes(temp.path() / "history.sqlite") == database) << "the database file changed";
    // The log file exists but has zero length, so the second opening appended no frames either.
    EXPECT_EQ(fileBytes(temp.path() / "history.sqlite-wal").size(), 0u) << "frames in the log";
}

// Once the check finds damage, the connection writes nothing more, not even on closing. The
// check names the damaged table; an index SQLite made itself, with no name of ours, is named
// by the table it belongs to.
TEST(HistoryStoreOpen, ADamagedDatabaseIsWrittenNoMoreOnceTheCheckFindsIt) {
    // Each pair is the object whose root page gets corrupted and the name damagedParts must report
    // for it.
    const std::pair<const char*, const char*> cases[] = {{"memory_slots", "memory_slots"},
                                                         {"sqlite_autoindex_memories_1", "memories"}};
    for (const auto& [object, part] : cases) {
        SCOPED_TRACE(object);
        TempFolder temp;
        {
            HistoryStore store(temp.path());
            HistoryStoreTesting::insert(store, {memory("a", 100, "App", 5, "one"), memory("b", 200, "App", 6, "two")});
        }
        {
            // The object's first page gets a page type no page has, as one flipped byte would.
            Database db(temp.path() / "history.sqlite");
            const std::string page = db.value("SELECT rootpage FROM sqlite_schema WHERE name = '" + std::string(object) + "'");
            const std::string size = db.value("PRAGMA page_size");
            std::fstream file(temp.path() / "history.sqlite", std::ios::in | std::ios::out | std::ios::binary);
            // Pages are numbered from 1, so page N starts at (N - 1) × page_size; rootpage 3 with
            // 4096-byte pages gives offset 8192.
            file.seekp((std::stoll(page) - 1) * std::stoll(size));
            file.put('\x7F');
        }
        // Written after the corruption so that deleteMemory("a") has a picture it could remove.
        std::ofstream(temp.path() / "Images" / "a.jpg") << "picture of a";
        // The corrupted bytes as they stand before the store sees them; every later check compares
        // against this.
        const std::string damaged = fileBytes(temp.path() / "history.sqlite");
        {
            HistoryStore store(temp.path());
            EXPECT_EQ(store.damagedParts(), std::vector<std::string>{part});
            EXPECT_THROW(store.saveEmbeddings({{"a", quillory::Vector({1, 0})}}, "model"), StoreError);
            // Deleting would take the picture first and then fail on the row: neither goes.
            EXPECT_THROW(store.deleteMemory("a"), StoreError);
            // Even a reconcile with a zero age touches nothing once damage is known.
            EXPECT_THROW(store.reconcile(0), StoreError);
        }
        EXPECT_EQ(fileBytes(temp.path() / "Images" / "a.jpg"), "picture of a");
        EXPECT_TRUE(fileBytes(temp.path() / "history.sqlite") == damaged) << "the damaged file changed";
        EXPECT_EQ(fileBytes(temp.path() / "history.sqlite-wal").size(), 0u) << "frames in the log";
    }
}

TEST(HistoryStoreOpen, OlderLibrariesMigrateToTheCurrentSchema) {
    // Version 0 and version 1 with FTS5, and version 1 with FTS4; all three must end at version 5.
    const std::pair<int, std::string> starts[] = {
        {0, "fts5(id UNINDEXED, text)"}, {1, "fts5(id UNINDEXED, text)"}, {1, "fts4(id, text, notindexed=id)"}};
    for (const auto& [startVersion, fullText] : starts) {
        SCOPED_TRACE(fullText);
        SCOPED_TRACE(startVersion);
        TempFolder temp;
        buildVersion1(temp.path(), startVersion, fullText);
        {
            HistoryStore store(temp.path());
            EXPECT_EQ(store.schemaVersion(), 5);
            EXPECT_TRUE(store.purgesDeletedTerms());

            std::vector<std::string> found;
            // c (timestamp 899.9) is listed before e (450): the newer match comes first.
            for (const auto& m : store.fetch("invoice", std::nullopt, std::nullopt, 10, true)) found.push_back(m.id);
            EXPECT_EQ(found, (std::vector<std::string>{"c", "e"}));
            const auto all = store.fetch("", std::nullopt, std::nullopt, 10, true);
            ASSERT_EQ(all.size(), 6u);
            for (const auto& m : all) {
                // Columns the first release lacked come back empty rather than missing.
                EXPECT_EQ(m.title, "");
                EXPECT_EQ(m.link, "");
            }
            EXPECT_EQ(store.stats().count, 6);
        }
        Database db(temp.path() / "history.sqlite");
        EXPECT_EQ(db.value("PRAGMA user_version"), "5");
        EXPECT_EQ(schemaObjects(db), expectedSchema);
        // The migration must fill memory_slots from the rows already present, matching an
        // independent recount.
        EXPECT_EQ(db.rows("SELECT slot, app_name, count, bytes FROM memory_slots ORDER BY slot, app_name"),
                  slotsCountedByHand(db));
        EXPECT_EQ(db.rows("SELECT slot, count FROM memory_slots WHERE app_name = 'Terminal' ORDER BY slot"),
                  (Rows{{"-1", "1"}, {"0", "2"}, {"1", "1"}}));
        // "chair" in d and e: the migrated full-text index holds the old rows' text.
        EXPECT_EQ(db.value("SELECT count(*) FROM memory_search WHERE memory_search MATCH 'chair'"), "2");

        const auto before = contents(db);
        { HistoryStore again(temp.path()); }
        EXPECT_EQ(contents(db), before);
    }
}

// Each step runs from the version after the library's own: one more would fail (a version 3
// library cannot gain its title column twice), one fewer would leave it without a table.
TEST(HistoryStoreOpen, LibrariesOfEachLaterVersionMigrateFromWhereTheyStand) {
    // takeBackTo turns a current library back into each later version's layout, so every migration
    // entry point is covered.
    for (const int version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        TempFolder temp;
        {
            HistoryStore store(temp.path());
            HistoryStoreTesting::insert(store, {
                                                   Memory{"a", -1, "Terminal", "org.term", "make test failed", "a.jpg",
                                                          10, "Build log", "file:///log"},
                                                   Memory{"b", 899.9, "Terminal", "org.term", "linker invoice",
                                                          "b.jpg", 30, "", ""},
                                                   Memory{"c", 1700000000.25, "Firefox", "org.mozilla",
                                                          "blue chair invoice", "c.jpg", 60, "Shop", ""},
                                               });
        }
        quillory::testing::takeBackTo(temp.path(), version);
        const std::string columns = "SELECT id, timestamp, app_name, bundle_id, text, filename, bytes FROM memories";
        // Row a is left out because it is deleted below, and only the first-release columns are
        // compared because an older layout may hold no title or link.
        const Rows before = Database(temp.path() / "history.sqlite").rows(columns + " WHERE id <> 'a' ORDER BY rowid");
        {
            HistoryStore store(temp.path());
            EXPECT_EQ(store.schemaVersion(), 5);
            std::vector<std::string> found;
            for (const auto& m : store.fetch("invoice", std::nullopt, std::nullopt, 10, true)) found.push_back(m.id);
            EXPECT_EQ(found, (std::vector<std::string>{"c", "b"}));
            // c's title "Shop" is only searchable where the library had a title column to migrate,
            // that is from version 3 on.
            EXPECT_EQ(store.fetch("shop", std::nullopt, std::nullopt, 10, false).size(), version >= 3 ? 1u : 0u);
            EXPECT_EQ(store.stats().count, 3);
            // The embedding for a must disappear when a is deleted, checked as zero rows below.
            store.saveEmbeddings({{"a", quillory::Vector({1, 0})}}, "m");
            HistoryStoreTesting::insert(store, {memory("d", 1000, "Terminal", 5, "garden chair")});
            store.deleteMemory("a");
        }
        Database db(temp.path() / "history.sqlite");
        EXPECT_EQ(db.value("PRAGMA user_version"), "5");
        EXPECT_EQ(schemaObjects(db), expectedSchema);
        EXPECT_EQ(db.rows(columns + " WHERE id <> 'd' ORDER BY rowid"), before);
        // A version 2 library never had c's title, so it reads as the empty default, giving "|";
        // from version 3 it kept "Shop".
        EXPECT_EQ(db.value("SELECT group_concat(title || '|' || link) FROM memories WHERE id = 'c'"),
                  version >= 3 ? "Shop|" : "|");
        EXPECT_EQ(db.rows("SELECT slot, app_name, count, bytes FROM memory_slots ORDER BY slot, app_name"),
                  slotsCountedByHand(db));
        EXPECT_EQ(db.value("SELECT count(*) FROM embeddings"), "0");  // went with its memory
        // c and d match, in that order: a migrated row and a row inserted after the migration
        // share one working index.
        EXPECT_EQ(db.value("SELECT group_concat(id) FROM memory_search WHERE memory_search MATCH 'chair'"), "c,d");
        // FTS5's integrity-check command compares the index with the memories table and fails if
        // they disagree.
        db.exec("INSERT INTO memory_search(memory_search, rank) VALUES('integrity-check', 1)");
    }
}

TEST(HistoryStoreOpen, AFailingStepIsRolledBackAndStopsTheMigration) {
    // A version 2 library whose memories already carry a title column: step 3 cannot add it.
    TempFolder temp;
    buildVersion1(temp.path(), 1);
    {
        Database db(temp.path() / "history.sqlite");
        // A version 1 library given a title column in advance, so step 3, which adds that column,
        // must fail.
        db.exec("ALTER TABLE memories ADD COLUMN title TEXT NOT NULL DEFAULT ''");
    }
    // upgrade is called on a raw connection and returns SQLite's error text; the optional is how a
    // failure is reported here.
    EXPECT_EQ(HistoryStore::upgrade(Database(temp.path() / "history.sqlite").handle()),
              std::optional<std::string>("duplicate column name: title"));

    Database db(temp.path() / "history.sqlite");
    EXPECT_EQ(db.value("PRAGMA user_version"), "2");  // step 2 committed, step 3 rolled back
    // After the failed run no memory_search exists, so the library stands exactly where step 2
    // left it.
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'memory_search'"), "0");
    try {
        // Opening the store runs the same failing step again and passes SQLite's message on
        // unchanged.
        HistoryStore store(temp.path());
        FAIL() << "opened";
    } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(), "duplicate column name: title");
    }
    EXPECT_EQ(db.value("PRAGMA user_version"), "2");
    // memories_app is missing as well: no step after the failed one ran.
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'memories_app'"), "0");
}

// A library whose version cannot be read at that moment (here the read is interrupted) is
// left alone: taking it for version 0 would run every step again on a current library.
TEST(HistoryStoreOpen, AnUnreadableVersionMigratesNothing) {
    TempFolder temp;
    {
        HistoryStore store(temp.path());
        HistoryStoreTesting::insert(store, {memory("a", 10, "Terminal", 5, "compiler warning")});
    }
    Database db(temp.path() / "history.sqlite");
    const auto before = contents(db);
    // Static because the progress callback below is a capture-less lambda turned into a function
    // pointer; reset so each run starts at zero.
    static int calls = 0;
    calls = 0;
    // The handler runs after every virtual-machine instruction and returns 1 only on its first
    // call. That interrupts the first statement upgrade runs, its reading of the version, with
    // SQLite's "interrupted" error.
    sqlite3_progress_handler(db.handle(), 1, [](void*) { return ++calls == 1 ? 1 : 0; }, nullptr);
    EXPECT_EQ(HistoryStore::upgrade(db.handle()), std::optional<std::string>("interrupted"));
    // Removed before the checks so the following reads are not interrupted.
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);

    // Still 5 with the same schema and rows: a failed version read is not treated as version 0.
    EXPECT_EQ(db.value("PRAGMA user_version"), "5");
    EXPECT_EQ(schemaObjects(db), expectedSchema);
    EXPECT_EQ(contents(db), before);
    EXPECT_EQ(db.value("SELECT id FROM memory_search WHERE memory_search MATCH 'compiler'"), "a");
}

TEST(HistoryStoreOpen, NotADatabase) {
    TempFolder temp;
    // 4096 bytes of 'x' are no SQLite header, so opening must fail with a StoreError rather than
    // build a schema over them.
    std::ofstream(temp.path() / "history.sqlite") << std::string(4096, 'x');
    EXPECT_THROW(HistoryStore(temp.path()), StoreError);
    EXPECT_EQ(mode(temp.path() / "history.sqlite"), 0600u);  // tightened on the way out too
}

TEST(HistoryStoreOpen, ADatabaseThatCannotBeOpened) {
    TempFolder temp;
    // A folder named like the database: the writing opening and the read-only opening each report
    // the failure in their own words, only the read-only one with the path.
    fs::create_directories(temp.path() / "history.sqlite");
    try {
        HistoryStore store(temp.path());
        FAIL() << "opened";
    } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(), "Could not open the history database.");
    }
    try {
        HistoryStore::openReadingOnly(temp.path());
        FAIL() << "opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.message(),
                  "Could not open the history database at " + (temp.path() / "history.sqlite").string() + ".");
    }
}

// A database that lost its content while the pictures stayed is kept as it is, with a copy,
// and the library is not opened: a new schema in it would record on, and a later "Delete all
// history" would remove the older pictures as strays.
TEST(HistoryStoreOpen, AnEmptyDatabaseBesideScreenshotsIsKeptAndNotOpened) {
    // zeroBytes is an empty file, noSchema a valid SQLite file with no objects, and missing no
    // file at all.
    enum class Content { zeroBytes, noSchema, missing };
    struct Case {
        const char* name;
        Content database;
        int pictures;
        bool opens;
    };
    const Case cases[] = {
        {"zero bytes beside pictures", Content::zeroBytes, 37, false},
        {"zero bytes beside one picture", Content::zeroBytes, 1, false},
        {"no schema beside pictures", Content::noSchema, 2, false},
        {"zero bytes, no pictures (a new library)", Content::zeroBytes, 0, true},
        {"no database beside pictures", Content::missing, 2, false},
        {"no database, no pictures (a new library)", Content::missing, 0, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempFolder temp;
        const fs::path database = temp.path() / "history.sqlite";
        fs::create_directories(temp.path() / "Images");
        for (int i = 0; i < row.pictures; ++i) std::ofstream(temp.path() / "Images" / (std::to_string(i) + ".jpg")) << "jpeg";
        // Creating the ofstream is enough to leave a zero-length file.
        if (row.database == Content::zeroBytes) std::ofstream{database};
        // Creating and dropping a table leaves a well-formed database file with nothing in its
        // schema.
        if (row.database == Content::noSchema) Database(database).exec("CREATE TABLE t(x); DROP TABLE t;");

        // With no pictures beside it, an empty or missing database is simply a new library.
        if (row.opens) {
            EXPECT_NO_THROW(HistoryStore{temp.path()});
            continue;
        }
        // The count is worded for the message: 1 gives "1 screenshot." and 37 gives "37
        // screenshots.".
        const std::string count = row.pictures == 1 ? "1 screenshot." : std::to_string(row.pictures) + " screenshots.";
        if (row.database == Content::missing) {
            // Nothing to keep a copy of, and no new database is made beside the pictures.
            try {
                HistoryStore store(temp.path());
                FAIL() << "opened";
            } catch (const StoreError& error) {
                EXPECT_EQ(error.message(), "The history database is missing, but the library folder holds " + count +
                                               " Nothing will be recorded until the database is back or the screenshots "
                                               "are moved elsewhere.");
            }
            // The refusal creates no database file, and the pictures are all still there.
            EXPECT_FALSE(fs::exists(database));
            EXPECT_EQ(HistoryStore::files(temp.path() / "Images").size(), static_cast<std::size_t>(row.pictures));
            continue;
        }
        // Size before the attempt; an unchanged size shows no schema was written in.
        const std::uintmax_t size = fs::file_size(database);
        try {
            HistoryStore store(temp.path());
            FAIL() << "opened";
        } catch (const StoreError& error) {
            EXPECT_NE(error.message().find("The history database is empty, but the library folder holds " + count),
                      std::string::npos)
                << error.message();
            // The message names the kept copy, whose name starts with "history.sqlite.kept-".
            EXPECT_NE(error.message().find("history.sqlite.kept-"), std::string::npos) << error.message();
        }
        EXPECT_EQ(fs::file_size(database), size);  // no schema written into it
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(temp.path()))
            if (entry.path().filename().string().starts_with("history.sqlite.kept-")) kept.push_back(entry.path());
        // Exactly one copy, byte for byte equal to the untouched original and readable by the
        // owner only.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(fileBytes(kept[0]), fileBytes(database));
        EXPECT_EQ(mode(kept[0]), 0600u);
        EXPECT_EQ(HistoryStore::files(temp.path() / "Images").size(), static_cast<std::size_t>(row.pictures));
    }
}

TEST(HistoryStoreSchema, SlotCountersFollowInsertsAndDeletes) {
    TempFolder temp;
    HistoryStore store(temp.path());
    // m1 at -900.5 gives floor(-1.0006) = -2 and m2 at -1 gives slot -1. m3 at 0 and m4 at 899.9
    // share slot 0 for A, so count 2 and bytes 3 + 4 = 7. m5 is in slot 0 for B, and m6 at 900 in
    // slot 1.
    HistoryStoreTesting::insert(store, {
                                           memory("m1", -900.5, "A", 1),
                                           memory("m2", -1, "A", 2),
                                           memory("m3", 0, "A", 3),
                                           memory("m4", 899.9, "A", 4),
                                           memory("m5", 899.9, "B", 5),
                                           memory("m6", 900, "A", 6),
                                       });
    Database db(temp.path() / "history.sqlite");
    const auto slots = [&] { return db.rows("SELECT slot, app_name, count, bytes FROM memory_slots ORDER BY 1, 2"); };
    EXPECT_EQ(slots(), (Rows{{"-2", "A", "1", "1"},
                             {"-1", "A", "1", "2"},
                             {"0", "A", "2", "7"},
                             {"0", "B", "1", "5"},
                             {"1", "A", "1", "6"}}));

    // Two models for m3 and one for m4, so deleting m3 must remove both of its rows and leave
    // m4's.
    db.exec("INSERT INTO embeddings VALUES ('m3', 'small', x'0000'), ('m3', 'large', x'0000'), ('m4', 'small', x'0000')");
    // Deleted through SQL, not the store, so the triggers alone keep the counters and embeddings
    // right: slot 0 for A drops to count 1 and bytes 4.
    db.exec("DELETE FROM memories WHERE id = 'm3'");
    EXPECT_EQ(db.rows("SELECT count, bytes FROM memory_slots WHERE slot = 0 AND app_name = 'A'"), (Rows{{"1", "4"}}));
    EXPECT_EQ(db.rows("SELECT id, model FROM embeddings"), (Rows{{"m4", "small"}}));
    db.exec("DELETE FROM memories WHERE id = 'm4'");
    // When its last memory goes, the slot row is removed rather than left at zero.
    EXPECT_EQ(db.value("SELECT count(*) FROM memory_slots WHERE slot = 0 AND app_name = 'A'"), "0");
    EXPECT_EQ(db.value("SELECT count(*) FROM embeddings"), "0");
    // The deleted rows left the full-text index too.
    EXPECT_EQ(store.stats().count, 4);
    EXPECT_TRUE(store.fetch("m3", std::nullopt, std::nullopt, 10, true).empty());
}

TEST(HistoryStoreReadOnly, AnEmptyFolderIsNoLibraryAndStaysEmpty) {
    TempFolder temp;
    try {
        HistoryStore::openReadingOnly(temp.path());
        FAIL() << "opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.message(), "No Quillory library at " + temp.path().string() + ".");
    }
    // The failed read-only opening created nothing in the folder, and a missing folder is not
    // created either.
    EXPECT_TRUE(fs::is_empty(temp.path()));
    EXPECT_THROW(HistoryStore::openReadingOnly(temp.path() / "missing"), StoreError);
    EXPECT_FALSE(fs::exists(temp.path() / "missing"));
}

TEST(HistoryStoreReadOnly, ReadsWithoutChangingTheDatabase) {
    TempFolder temp;
    {
        HistoryStore writer(temp.path());
        HistoryStoreTesting::insert(writer, {memory("a", 100, "App", 5, "hello world")});
    }
    // With the log and index files removed, the reader's opening is the first touch after the
    // writer, so anything it created would show.
    fs::remove(temp.path() / "history.sqlite-wal");
    fs::remove(temp.path() / "history.sqlite-shm");
    const auto before = fileBytes(temp.path() / "history.sqlite");
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(temp.path())) names.insert(entry.path().string());
        // SQLite itself keeps its log and index files beside a database in WAL mode.
        names.erase((temp.path() / "history.sqlite-wal").string());
        names.erase((temp.path() / "history.sqlite-shm").string());
        return names;
    };
    const auto entriesBefore = listing();
    {
        auto reader = HistoryStore::openReadingOnly(temp.path());
        EXPECT_EQ(reader->schemaVersion(), 5);
        EXPECT_FALSE(reader->purgesDeletedTerms());
        EXPECT_EQ(reader->fetch("hello", std::nullopt, std::nullopt, 5, true).size(), 1u);
        EXPECT_EQ(reader->stats().count, 1);
        // Writing through the read-only store must fail with a StoreError.
        EXPECT_THROW(HistoryStoreTesting::insert(*reader, {memory("b", 200, "App", 1)}), StoreError);
    }
    // The database bytes and the folder listing are as before; only SQLite's own log and index
    // files may differ.
    EXPECT_EQ(fileBytes(temp.path() / "history.sqlite"), before);
    EXPECT_EQ(listing(), entriesBefore);
}

TEST(HistoryStoreReadOnly, SeesWhatTheApplicationWritesMeanwhile) {
    TempFolder temp;
    HistoryStore writer(temp.path());
    // The reader is opened before any row exists.
    auto reader = HistoryStore::openReadingOnly(temp.path());
    EXPECT_EQ(reader->stats().count, 0);
    HistoryStoreTesting::insert(writer, {memory("a", 100, "App", 5, "hello")});
    // A row committed afterwards by the writer is visible without reopening the reader.
    EXPECT_EQ(reader->fetch("hello", std::nullopt, std::nullopt, 5, true).size(), 1u);
}

TEST(HistoryStoreReadOnly, OlderSchemaReadsTitleAndLinkAsEmpty) {
    TempFolder temp;
    buildVersion1(temp.path(), 1);
    auto reader = HistoryStore::openReadingOnly(temp.path());
    // The reader migrates nothing and reports the version it found.
    EXPECT_EQ(reader->schemaVersion(), 1);
    const auto all = reader->fetch("", std::nullopt, std::nullopt, 10, false);
    ASSERT_EQ(all.size(), 6u);
    // f, the newest row at 1700000000.25, comes first, and its missing title reads as empty.
    EXPECT_EQ(all.front().id, "f");
    EXPECT_EQ(all.front().title, "");
    EXPECT_EQ(reader->memories({"e"}).at(0).text, "blue chair invoice");
    try {
        // Totals need memory_slots, which a version 1 library lacks, so SQLite's error passes
        // through unchanged.
        reader->stats();
        FAIL() << "totals without slot counters";
    } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(), "no such table: memory_slots");
    }
    Database db(temp.path() / "history.sqlite");
    EXPECT_EQ(db.value("PRAGMA user_version"), "1");
}

TEST(HistoryStoreReadOnly, WaitsOutABriefLock) {
    TempFolder temp;
    {
        HistoryStore writer(temp.path());
        HistoryStoreTesting::insert(writer, {memory("a", 100, "App", 5, "hello")});
    }
    // Outside the log's protection a writer's exclusive lock makes readers busy; the reader
    // must wait for it to end instead of failing with "database is locked".
    Database holder(temp.path() / "history.sqlite");
    // In rollback-journal mode an exclusive lock blocks readers, which the log would otherwise
    // keep apart from a writer.
    holder.exec("PRAGMA journal_mode=DELETE");
    auto reader = HistoryStore::openReadingOnly(temp.path());
    // The exclusive transaction holds its lock with row b not yet committed.
    holder.exec("BEGIN EXCLUSIVE; INSERT INTO memories VALUES ('b', 200, 'App', '', 'hello', 'b.jpg', 1, '', '')");
    std::thread release([&] {
        // The lock lasts 150 ms; the reader's fetch has to outlast it.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        holder.exec("COMMIT");
    });
    std::vector<Memory> found;
    EXPECT_NO_THROW(found = reader->fetch("hello", std::nullopt, std::nullopt, 5, true));
    release.join();
    // Two results show the fetch ran only after the commit and saw row b, rather than failing or
    // reading around the lock.
    EXPECT_EQ(found.size(), 2u);
}
