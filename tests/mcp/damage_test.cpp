// quillory-mcp over a damaged history: its tools answer with the sentence the application
// gives the owner, never with SQLite's, and a damaged full-text index never yields matches.
#include "core/store/history_store.h"
#include "core/store/store_error.h"
#include "core/time/local_calendar.h"
#include "library_fixture.h"
#include "mcp/server.h"

#include "store/history_store_test_support.h"
#include "support/damaged_index.h"

#include <gtest/gtest.h>

using quillory::HistoryStore;
using quillory::mcp::Server;
using quillory::testing::moment;
using quillory::testing::TempFolder;
using quillory::testing::writeLibrary;

namespace {

std::string call(const std::string& tool, const std::string& arguments) {
    return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" +
           arguments + "}}";
}

std::string failed(const std::string& message) {
    return R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":")" + message + "\"}}\n";
}

// Six screenshots of 9 March 2024, every one of them with the word "invoice", each with a
// vector of the search by meaning.
void writeSixScreenshots(const std::filesystem::path& root) {
    std::vector<quillory::Memory> memories;
    std::vector<HistoryStore::StoredVector> vectors;
    for (int i = 0; i < 6; ++i) {
        const double at = quillory::Calendar().instant({2024, 3, 9}, 9, 10 * i, 0);
        memories.push_back(moment("m" + std::to_string(i), at, i % 2 ? "Firefox" : "Terminal",
                                  "invoice " + std::to_string(117 + i) + " for the blue chair", "Invoice"));
        vectors.push_back({memories.back().id, quillory::Vector({1, 0, 0.5f})});
    }
    writeLibrary(root, memories);
    HistoryStore(root).saveEmbeddings(vectors, "model");
}

}  // namespace

// The index's pages overwritten: both searching tools say the history's search index is
// damaged, for a word in every screenshot and for one in none; the day, which needs no index,
// is still told.
TEST(ServerDamage, ADamagedSearchIndexIsToldAndTheDayIsStillRead) {
    TempFolder library;
    writeSixScreenshots(library.path());
    quillory::testing::damageSearchIndex(library.path());
    Server server(HistoryStore::openReadingOnly(library.path()), library.path());

    const std::string damaged = failed("The history database is damaged (the search index).");
    for (const char* words : {"invoice", "zzzz"}) {
        SCOPED_TRACE(words);
        const std::string query = R"({"query":")" + std::string(words) + "\"}";
        const std::string question = R"({"question":"where is the )" + std::string(words) + "?\"}";
        EXPECT_EQ(server.reply(call("search_screen_history", query)), damaged);
        EXPECT_EQ(server.reply(call("ask_screen_history", question)), damaged);
    }
    const auto day = server.reply(call("screen_history_day", R"({"day":"2024-03-09"})"));
    ASSERT_TRUE(day.has_value());
    EXPECT_NE(day->find("6 screenshots in"), std::string::npos) << *day;
}

// Damage in the list of screenshots: every tool names it, in the owner's words, also as the
// first request of a fresh server, as an assistant asks at the start of a conversation; a
// search of a word on no screenshot, which reads none of the list, says so too, never that
// nothing matches.
TEST(ServerDamage, DamageElsewhereIsNamedInTheOwnersWords) {
    TempFolder library;
    writeSixScreenshots(library.path());
    quillory::testing::overwritePages(library.path(), quillory::testing::firstPages(library.path(), {"memories"}));

    for (const std::string& line : {call("search_screen_history", R"({"query":"invoice"})"),
                                    call("ask_screen_history", R"({"question":"where is the invoice?"})"),
                                    call("screen_history_day", R"({"day":"2024-03-09"})"),
                                    call("search_screen_history", R"({"query":"zzzz"})"),
                                    call("ask_screen_history", R"({"question":"where is zzzz?"})")}) {
        SCOPED_TRACE(line);
        Server server(HistoryStore::openReadingOnly(library.path()), library.path());
        const auto reply = server.reply(line);
        ASSERT_TRUE(reply.has_value());
        EXPECT_NE(reply->find(R"("message":"The history database is damaged (the list of screenshots)"),
                  std::string::npos)
            << *reply;
        EXPECT_EQ(reply->find("malformed"), std::string::npos) << *reply;
    }
}

// A file whose end was cut off: every tool says so as the application does when it refuses to
// open it, naming the end of the file rather than a part it still holds.
TEST(ServerDamage, AFileCutShortIsToldAsTheApplicationTellsIt) {
    TempFolder library;
    writeSixScreenshots(library.path());
    const std::filesystem::path database = library.path() / "history.sqlite";
    std::filesystem::resize_file(database, std::filesystem::file_size(database) - 8192);
    Server server(HistoryStore::openReadingOnly(library.path()), library.path());

    const std::string cutOff = "The history database is damaged (the end of the file).";
    for (const std::string& line : {call("search_screen_history", R"({"query":"zzzz"})"),
                                    call("ask_screen_history", R"({"question":"where is the invoice?"})"),
                                    call("screen_history_day", R"({"day":"2024-03-09"})")}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(server.reply(line), failed(cutOff));
    }
    try {
        HistoryStore application(library.path());
        ADD_FAILURE() << "the application opened it";
    } catch (const quillory::StoreError& error) {
        EXPECT_EQ(error.message(), cutOff);
    }
}

// Garbage over the totals or over the search by meaning: every search and question gives the
// sentence the application gives, also as a fresh server's first request, and so does a day on
// which nothing was recorded; a day with screenshots, which reads neither table, is still told.
TEST(ServerDamage, DamageInAnyTableAnAnswerReadsIsTold) {
    for (const auto& c : quillory::testing::answeredTables) {
        SCOPED_TRACE(c.table);
        TempFolder library;
        writeSixScreenshots(library.path());
        quillory::testing::overwritePages(library.path(), quillory::testing::firstPages(library.path(), {c.table}));
        const auto fresh = [&] { return Server(HistoryStore::openReadingOnly(library.path()), library.path()); };

        for (const std::string& first : {call("search_screen_history", R"({"query":"zzzz"})"),
                                         call("ask_screen_history", R"({"question":"where is zzzz?"})"),
                                         call("screen_history_day", R"({"day":"2024-03-10"})"),
                                         call("search_screen_history", R"({"query":"invoice"})"),
                                         call("ask_screen_history", R"({"question":"where is the invoice?"})")}) {
            SCOPED_TRACE(first);
            EXPECT_EQ(fresh().reply(first), failed(c.sentence));
        }

        auto store = HistoryStore::openReadingOnly(library.path());
        store->waitForCheck();
        Server server(std::move(store), library.path());
        for (const std::string& later : {call("search_screen_history", R"({"query":"invoice"})"),
                                         call("ask_screen_history", R"({"question":"where is the invoice?"})"),
                                         call("search_screen_history", R"({"query":"zzzz"})")}) {
            SCOPED_TRACE(later);
            EXPECT_EQ(server.reply(later), failed(c.sentence));
        }
        const auto day = server.reply(call("screen_history_day", R"({"day":"2024-03-09"})"));
        ASSERT_TRUE(day.has_value());
        EXPECT_NE(day->find("6 screenshots in"), std::string::npos) << *day;
    }
}
