// A damaged database as the store meets it: pages of the full-text index overwritten with
// random bytes (the header page kept), pages of other tables, an index that names rows the
// history does not hold, a file cut short. The damage is found when the library opens or by
// the check that runs beside the store's operations, a history known to be damaged never
// yields matches nor says that nothing matches, and the check names the part each damaged
// page belongs to.
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "core/store/store_error.h"

#include "history_store_test_support.h"
#include "support/damaged_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using quillory::HistoryStore;
using quillory::HistoryStoreTesting;
using quillory::Memory;
using quillory::StoreError;
using quillory::testing::damageSearchIndex;
using quillory::testing::Database;
using quillory::testing::fileBytes;
using quillory::testing::firstPages;
using quillory::testing::overwritePages;
using quillory::testing::TempFolder;

namespace {

const std::string indexDamage = "The history database is damaged (the search index).";

// Six screenshots, every one of them with the word "invoice"; with `vectors`, each with a
// vector of the search by meaning.
void writeSixScreenshots(const fs::path& root, bool vectors = false) {
    HistoryStore store(root);
    std::vector<Memory> memories;
    for (int i = 0; i < 6; ++i) {
        const std::string id = "m" + std::to_string(i);
        const std::string number = std::to_string(117 + i);
        memories.push_back(Memory{id, 1'700'000'000.0 + 60 * i, i % 2 ? "Firefox" : "Terminal", "",
                                  "invoice " + number + " for the blue chair, due on Friday", id + ".jpg", 1000,
                                  "Invoice " + number, ""});
    }
    HistoryStoreTesting::insert(store, memories);
    if (!vectors) return;
    std::vector<HistoryStore::StoredVector> stored;
    for (const auto& memory : memories) stored.push_back({memory.id, quillory::Vector({1, 0, 0.5f})});
    store.saveEmbeddings(stored, "model");
}

// The message of the StoreError `read` throws; "no failure" when it throws none.
std::string failureOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.isDamage()) << error.message();
        return error.message();
    }
    return "no failure";
}

std::unique_ptr<HistoryStore> open(const fs::path& root, bool readingOnly) {
    return readingOnly ? HistoryStore::openReadingOnly(root) : std::make_unique<HistoryStore>(root);
}

}  // namespace

// Whichever of the index's pages is damaged, opening finds it (the index's configuration and
// its first pages) or the check beside the store's operations does (a page only a search
// reads). From then on a search of any words fails with the owner's sentence, a word in no
// screenshot included (an empty answer would pass for a result). What the index is not needed
// for still reads, and nothing is written into the file.
TEST(HistoryStoreDamage, ADamagedSearchIndexIsFoundAndThenNeverYieldsMatches) {
    struct Case {
        std::vector<std::string> tables;
        bool foundOnOpening;
    };
    const Case cases[] = {{quillory::testing::searchIndexTables(), true},
                          {{"memory_search_config"}, true},
                          {{"memory_search_idx"}, true},
                          {{"memory_search_data"}, true},
                          {{"memory_search_docsize"}, false}};
    for (const auto& [tables, foundOnOpening] : cases) {
        for (const bool readingOnly : {false, true}) {
            SCOPED_TRACE(tables.front() + (tables.size() > 1 ? " and the rest" : ""));
            SCOPED_TRACE(readingOnly ? "read-only" : "read-write");
            TempFolder temp;
            writeSixScreenshots(temp.path());
            damageSearchIndex(temp.path(), tables);
            const std::string damaged = fileBytes(temp.path() / "history.sqlite");
            {
                std::unique_ptr<HistoryStore> store;
                {
                    HistoryStoreTesting::HeldChecks held;
                    store = open(temp.path(), readingOnly);
                    EXPECT_EQ(store->damageFound(),
                              foundOnOpening ? std::vector<std::string>{"memory_search"} : std::vector<std::string>{});
                }
                EXPECT_EQ(store->waitForCheck(), std::vector<std::string>{"memory_search"});
                for (const char* query : {"invoice", "zzzz", "blue chair"}) {
                    SCOPED_TRACE(query);
                    const auto none = std::nullopt;
                    EXPECT_EQ(failureOf([&] { store->fetch(query, none, none, 20, true); }), indexDamage);
                    EXPECT_EQ(failureOf([&] { store->dayCounts(query, none); }), indexDamage);
                    EXPECT_EQ(failureOf([&] { store->candidates(query, none, none, 60); }), indexDamage);
                }
                EXPECT_EQ(store->damageFound(), std::vector<std::string>{"memory_search"});
                EXPECT_EQ(store->fetch("", std::nullopt, std::nullopt, 20, false).size(), 6u);
                EXPECT_EQ(store->memories({"m0", "m5"}).size(), 2u);
                EXPECT_EQ(store->stats().count, 6);
                if (!readingOnly) {
                    EXPECT_THROW(store->deleteMemory("m0"), StoreError);
                    EXPECT_TRUE(fs::exists(temp.path() / "history.sqlite"));
                }
            }
            EXPECT_TRUE(fileBytes(temp.path() / "history.sqlite") == damaged) << "the damaged file changed";
            EXPECT_EQ(fileBytes(temp.path() / "history.sqlite-wal").size(), 0u) << "frames in the log";
        }
    }
}

// The first search does not wait for the check of the whole index: while the check has not
// ended, a search answers from the pages it reads (here the rows of the matching screenshots,
// each one there), and one that meets a damaged page fails with the owner's sentence. Once the
// check has ended, no search answers. A library in good order has nothing found, and its
// searches answer.
TEST(HistoryStoreDamage, TheFirstSearchDoesNotWaitForTheCheckOfTheWholeIndex) {
    TempFolder temp;
    writeSixScreenshots(temp.path());
    for (const bool readingOnly : {false, true}) {
        const auto store = open(temp.path(), readingOnly);
        EXPECT_EQ(store->waitForCheck(), std::vector<std::string>{});
        EXPECT_EQ(store->fetch("invoice", std::nullopt, std::nullopt, 20, false).size(), 6u);
        EXPECT_EQ(store->damagedParts(), std::vector<std::string>{});
    }
    // Only the ranking reads the sizes of the screenshots' texts.
    damageSearchIndex(temp.path(), {"memory_search_docsize"});
    for (const bool readingOnly : {false, true}) {
        SCOPED_TRACE(readingOnly ? "read-only" : "read-write");
        std::unique_ptr<HistoryStore> store;
        {
            HistoryStoreTesting::HeldChecks held;
            store = open(temp.path(), readingOnly);
            EXPECT_EQ(store->fetch("invoice", std::nullopt, std::nullopt, 20, false).size(), 6u);
            EXPECT_EQ(store->dayCounts("invoice", std::nullopt).size(), 1u);
            EXPECT_EQ(failureOf([&] { store->candidates("invoice", std::nullopt, std::nullopt, 60); }), indexDamage);
        }
        EXPECT_EQ(store->waitForCheck(), std::vector<std::string>{"memory_search"});
        EXPECT_EQ(failureOf([&] { store->fetch("zzzz", std::nullopt, std::nullopt, 20, false); }), indexDamage);
    }
}

// Damage that came after the library was opened is found by the search that meets it: the
// search fails with the owner's sentence, and the damage stays known, so no later search
// yields matches.
TEST(HistoryStoreDamage, ASearchThatMeetsDamageMakesItKnown) {
    TempFolder temp;
    writeSixScreenshots(temp.path());
    damageSearchIndex(temp.path(), {"memory_search_data"});
    // As a reader that opened the library before the damage came would hold it.
    const auto store = HistoryStore::openReadingOnly(temp.path());
    HistoryStoreTesting::forgetDamage(*store);
    ASSERT_EQ(store->damageFound(), std::vector<std::string>{});

    EXPECT_EQ(failureOf([&] { store->fetch("invoice", std::nullopt, std::nullopt, 20, true); }), indexDamage);
    EXPECT_EQ(store->damageFound(), std::vector<std::string>{"memory_search"});
    EXPECT_EQ(failureOf([&] { store->candidates("blue", std::nullopt, std::nullopt, 60); }), indexDamage);
}

// The check tells each damaged page by the part it belongs to. With the index's configuration
// unreadable SQLite's whole check cannot even start; every table is then checked on its own,
// so the other damage is still named, and the list of tables is never blamed for it. A page
// no table holds is told as such, never as a table.
TEST(HistoryStoreDamage, TheCheckNamesThePartEachDamagedPageBelongsTo) {
    {
        TempFolder temp;
        writeSixScreenshots(temp.path());
        damageSearchIndex(temp.path());
        overwritePages(temp.path(), firstPages(temp.path(), {"memory_slots"}), 5);
        HistoryStore store(temp.path());
        std::vector<std::string> parts = store.damagedParts();
        std::sort(parts.begin(), parts.end());
        EXPECT_EQ(parts, (std::vector<std::string>{"memory_search", "memory_slots"}));
        EXPECT_EQ(store.damageMessage(), "The history database is damaged (the search index, the totals).");
    }
    {
        // Rows deleted leave free pages; the first page of the list of free pages is damaged.
        TempFolder temp;
        {
            HistoryStore store(temp.path());
            std::vector<Memory> memories;
            for (int i = 0; i < 40; ++i) {
                const std::string id = "m" + std::to_string(i);
                memories.push_back(Memory{id, 1'700'000'000.0 + i, "App", "", std::string(3000, 'a' + i % 26),
                                          id + ".jpg", 1000, "", ""});
            }
            HistoryStoreTesting::insert(store, memories);
            for (int i = 0; i < 30; ++i) store.deleteMemory("m" + std::to_string(i));
        }
        {
            Database db(temp.path() / "history.sqlite");
            ASSERT_GT(std::stoll(db.value("PRAGMA freelist_count")), 0) << "no free pages";
        }
        // The header names the list's first page at byte 32.
        std::int64_t freeList = 0;
        for (const unsigned char byte : fileBytes(temp.path() / "history.sqlite").substr(32, 4)) {
            freeList = freeList << 8 | byte;
        }
        overwritePages(temp.path(), {freeList});
        HistoryStore store(temp.path());
        EXPECT_EQ(store.damagedParts(), std::vector<std::string>{"history.sqlite"});
        EXPECT_EQ(store.damageMessage(), "The history database is damaged (a part of the history).");
    }
}

// A check that cannot read the database because another connection holds it finds no damage:
// a busy database is no damaged one, and nothing is refused for it.
TEST(HistoryStoreDamage, ADatabaseHeldElsewhereIsNoDamage) {
    TempFolder temp;
    writeSixScreenshots(temp.path());
    Database other(temp.path() / "history.sqlite");
    // Without the write-ahead log a writer shuts readers out.
    other.exec("PRAGMA journal_mode=DELETE");
    const auto store = HistoryStore::openReadingOnly(temp.path());
    // Its own check reads no more: the writer then gets the database to itself.
    ASSERT_EQ(store->waitForCheck(), std::vector<std::string>{});
    other.exec("BEGIN EXCLUSIVE; DELETE FROM memory_slots;");
    EXPECT_EQ(store->damagedParts(), std::vector<std::string>{});
    EXPECT_EQ(store->damageFound(), std::vector<std::string>{});
    other.exec("ROLLBACK");
    EXPECT_EQ(store->fetch("invoice", std::nullopt, std::nullopt, 20, false).size(), 6u);
}

// A header that is no database's is told as the header, in the owner's words, by the opening
// that meets it and by the check of a store that opened before; the file stays as it was.
TEST(HistoryStoreDamage, AHeaderThatIsNoDatabasesIsToldAsTheHeader) {
    TempFolder temp;
    writeSixScreenshots(temp.path());
    {
        std::fstream file(temp.path() / "history.sqlite", std::ios::in | std::ios::out | std::ios::binary);
        file.write("not a database!", 16);
    }
    const std::string damaged = fileBytes(temp.path() / "history.sqlite");
    const std::string header = "The history database is damaged (the database header).";
    EXPECT_EQ(failureOf([&] { HistoryStore store(temp.path()); }), header);
    const auto store = HistoryStore::openReadingOnly(temp.path());
    EXPECT_THROW(store->fetch("", std::nullopt, std::nullopt, 20, false), StoreError);
    EXPECT_EQ(store->damageMessage(), header);
    EXPECT_TRUE(fileBytes(temp.path() / "history.sqlite") == damaged) << "the damaged file changed";
}

// Once damage is known anywhere (here the list of screenshots, met by a search of a word it
// holds), no search answers: a word in no screenshot gets the same sentence, never an empty
// answer that would pass for "nothing matches", and so does a question.
TEST(HistoryStoreDamage, AHistoryKnownToBeDamagedAnswersNoSearch) {
    TempFolder temp;
    writeSixScreenshots(temp.path());
    overwritePages(temp.path(), firstPages(temp.path(), {"memories"}));
    for (const bool readingOnly : {false, true}) {
        SCOPED_TRACE(readingOnly ? "read-only" : "read-write");
        const auto store = open(temp.path(), readingOnly);
        const auto none = std::nullopt;
        const std::string sentence = failureOf([&] { store->fetch("invoice", none, none, 20, true); });
        EXPECT_TRUE(sentence.starts_with("The history database is damaged (the list of screenshots")) << sentence;
        EXPECT_EQ(failureOf([&] { store->fetch("zzzz", none, none, 20, true); }), sentence);
        EXPECT_EQ(failureOf([&] { store->dayCounts("zzzz", none); }), sentence);
        EXPECT_EQ(failureOf([&] { store->candidates("where is zzzz?", none, none, 60); }), sentence);
        EXPECT_EQ(store->damageMessage(), sentence);
    }
}

// A search of a word on no screenshot reads none of the list of screenshots: asked first, before
// anything has met its damage, it still never answers that nothing matches, in a search, a
// count of days or a question. Over a sound library it answers nothing found.
TEST(HistoryStoreDamage, AWordOnNoScreenshotAskedFirstIsNeverNothingFoundOverADamagedList) {
    const auto none = std::nullopt;
    const std::vector<std::function<bool(HistoryStore&)>> searches = {
        [&](HistoryStore& store) { return store.fetch("zzzz", none, none, 20, true).empty(); },
        [&](HistoryStore& store) { return store.dayCounts("zzzz", none).empty(); },
        [&](HistoryStore& store) { return store.candidates("where is zzzz?", none, none, 60).empty(); },
    };
    TempFolder sound;
    writeSixScreenshots(sound.path());
    TempFolder damaged;
    writeSixScreenshots(damaged.path());
    overwritePages(damaged.path(), firstPages(damaged.path(), {"memories"}));
    for (const bool readingOnly : {false, true}) {
        SCOPED_TRACE(readingOnly ? "read-only" : "read-write");
        for (std::size_t i = 0; i < searches.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(searches[i](*open(sound.path(), readingOnly)));
            const auto store = open(damaged.path(), readingOnly);
            const std::string sentence = failureOf([&] { searches[i](*store); });
            EXPECT_TRUE(sentence.starts_with("The history database is damaged (the list of screenshots")) << sentence;
        }
    }
}

// An index that names a screenshot the list of screenshots does not hold (its entry outlived
// the row) is damaged: a search whose rows it cannot back fails with the owner's sentence
// rather than answer short.
TEST(HistoryStoreDamage, ASearchWhoseRowsTheIndexCannotBackFails) {
    TempFolder temp;
    writeSixScreenshots(temp.path());
    {
        Database db(temp.path() / "history.sqlite");
        db.exec("INSERT INTO memory_search(rowid, id, app_name, title, link, text) "
                "VALUES (4242, 'gone', 'Terminal', '', '', 'invoice for a chair that is gone')");
    }
    const auto none = std::nullopt;
    const double day = 1'700'000'000.0;
    const std::string terminal = "Terminal";
    // Searches of one day or one application too: the row the index names may have been of
    // either, and no row can tell.
    const std::function<void(HistoryStore&)> searches[] = {
        [&](HistoryStore& store) { store.fetch("invoice", none, none, 20, true); },
        [&](HistoryStore& store) { store.dayCounts("invoice", none); },
        [&](HistoryStore& store) { store.candidates("which invoice?", none, none, 60); },
        [&](HistoryStore& store) { store.fetch("invoice", day, none, 20, true); },
        [&](HistoryStore& store) { store.fetch("invoice", none, terminal, 20, true); },
        [&](HistoryStore& store) { store.fetch("invoice", day, terminal, 20, true); },
        [&](HistoryStore& store) { store.dayCounts("invoice", terminal); },
    };
    for (const bool readingOnly : {false, true}) {
        for (std::size_t i = 0; i < std::size(searches); ++i) {
            SCOPED_TRACE(std::string(readingOnly ? "read-only, search " : "read-write, search ") + std::to_string(i));
            const auto store = open(temp.path(), readingOnly);
            EXPECT_EQ(failureOf([&] { searches[i](*store); }), indexDamage);
            EXPECT_EQ(store->damageFound(), std::vector<std::string>{"memory_search"});
        }
    }
}

// A file whose end was cut off is told as such, the same by the opening that refuses it and by
// a reading store's search and check, never as damage of a part it still holds.
TEST(HistoryStoreDamage, AFileWithItsEndCutOffIsToldAsSuch) {
    TempFolder temp;
    writeSixScreenshots(temp.path());
    const fs::path database = temp.path() / "history.sqlite";
    fs::resize_file(database, fs::file_size(database) - 8192);
    const std::string damaged = fileBytes(database);
    const std::string cutOff = "The history database is damaged (the end of the file).";
    EXPECT_EQ(failureOf([&] { HistoryStore store(temp.path()); }), cutOff);
    const auto store = HistoryStore::openReadingOnly(temp.path());
    EXPECT_EQ(failureOf([&] { store->fetch("invoice", std::nullopt, std::nullopt, 20, true); }), cutOff);
    EXPECT_EQ(store->damageMessage(), cutOff);
    EXPECT_TRUE(fileBytes(database) == damaged) << "the damaged file changed";
}

// Every table an answer reads is read by the check beside the store: garbage over the totals or
// over the search by meaning is found, and from then on no search answers, each with the one
// sentence that names it (never SQLite's words, never nothing found).
TEST(HistoryStoreDamage, TheCheckReadsEveryTableAnAnswerReads) {
    for (const auto& c : quillory::testing::answeredTables) {
        for (const bool readingOnly : {false, true}) {
            SCOPED_TRACE(std::string(c.table) + (readingOnly ? ", read-only" : ", read-write"));
            TempFolder temp;
            writeSixScreenshots(temp.path(), true);
            overwritePages(temp.path(), firstPages(temp.path(), {c.table}));
            const auto store = open(temp.path(), readingOnly);
            EXPECT_EQ(store->waitForCheck(), std::vector<std::string>{c.table});
            const auto none = std::nullopt;
            EXPECT_EQ(failureOf([&] { store->fetch("invoice", none, none, 20, true); }), c.sentence);
            EXPECT_EQ(failureOf([&] { store->fetch("zzzz", none, none, 20, true); }), c.sentence);
            EXPECT_EQ(failureOf([&] { store->dayCounts("zzzz", none); }), c.sentence);
            EXPECT_EQ(failureOf([&] { store->candidates("where is the invoice?", none, none, 60); }), c.sentence);
            EXPECT_EQ(store->damageMessage(), c.sentence);
        }
    }
}

// A check that could not read the database (another program kept it to itself for longer than
// the check waits) has found nothing either way: the history is not sound for it, and it is made
// again, so that a word on no screenshot asked afterwards over a damaged list of screenshots
// gets the damage sentence, never "nothing matches".
TEST(HistoryStoreDamage, ACheckThatCouldNotReadIsMadeAgainAndNeverCountsAsSound) {
    TempFolder temp;
    writeSixScreenshots(temp.path());
    Database other(temp.path() / "history.sqlite");
    // Without the write-ahead log a writer shuts readers out.
    other.exec("PRAGMA journal_mode=DELETE");
    overwritePages(temp.path(), firstPages(temp.path(), {"memories"}));
    std::unique_ptr<HistoryStore> store;
    {
        HistoryStoreTesting::HeldChecks held;
        store = HistoryStore::openReadingOnly(temp.path());
        other.exec("BEGIN EXCLUSIVE");
    }
    try {
        store->waitForCheck();
        ADD_FAILURE() << "a check that could not read ended as if it had";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.isHeld()) << error.message();
    }
    other.exec("ROLLBACK");
    const auto none = std::nullopt;
    const std::string sentence = failureOf([&] { store->fetch("zzzz", none, none, 20, true); });
    EXPECT_TRUE(sentence.starts_with("The history database is damaged (the list of screenshots")) << sentence;
    EXPECT_EQ(failureOf([&] { store->candidates("where is zzzz?", none, none, 60); }), sentence);
}

// A search that waits for the check (it found nothing, and the check has not ended) holds up
// nothing else: a save and another search go on meanwhile. The wait below only keeps a fault
// from hanging the test.
TEST(HistoryStoreDamage, ASearchWaitingForTheCheckHoldsUpNothingElse) {
    TempFolder temp;
    writeSixScreenshots(temp.path());
    std::optional<HistoryStoreTesting::HeldChecks> held(std::in_place);
    HistoryStore store(temp.path());
    const auto none = std::nullopt;
    auto nothing = std::async(std::launch::async, [&] { return store.fetch("zzzz", none, none, 20, true).size(); });
    while (!HistoryStoreTesting::checkAwaited(store)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto others = std::async(std::launch::async, [&] {
        store.save(Memory{"n1", 1'700'000'600.0, "Terminal", "", "invoice 200", "n1.jpg", 0, "", ""},
                   std::vector<std::uint8_t>(100, 0xFF));
        return store.fetch("invoice", none, none, 20, false).size();
    });
    const bool wentOn = others.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    held.reset();
    EXPECT_TRUE(wentOn) << "a save and a search waited for the check";
    EXPECT_EQ(others.get(), 7u);
    EXPECT_EQ(nothing.get(), 0u);
}

// The sentence names only the parts found damaged: a damaged page of the list of screenshots
// is the list's, not also its indexes' (whose entries then no longer add up to its rows); a
// damaged index is the index's.
TEST(HistoryStoreDamage, TheSentenceNamesOnlyThePartsFoundDamaged) {
    const struct {
        const char* object;
        std::vector<std::string> parts;
    } cases[] = {
        {"memories", {"memories"}},
        {"memories_time", {"memories_time"}},
        {"memories_app", {"memories_app"}},
        {"memory_slots", {"memory_slots"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        TempFolder temp;
        writeSixScreenshots(temp.path());
        overwritePages(temp.path(), firstPages(temp.path(), {c.object}));
        const auto store = HistoryStore::openReadingOnly(temp.path());
        EXPECT_EQ(store->damagedParts(), c.parts);
    }
}
