/*
 * Tests the search tool on small libraries written to temporary folders, comparing whole reply
 * texts and whole failure messages. Each test writes moments with writeLibrary, opens them through
 * HistoryStore::openReadingOnly and calls Tools::search through the local search helper with a
 * JSON object of arguments. A ScopedTimeZone is set before any moment is built, because at() and
 * the tool's printed times both read the zone in force. Bad arguments are expected to throw
 * StoreError, whose message is the text an assistant would see.
 */
#include "core/store/history_store.h"
#include "core/store/store_error.h"
#include "core/time/local_calendar.h"
#include "library_fixture.h"
#include "mcp/tools.h"

#include "store/history_store_test_support.h"

#include <gtest/gtest.h>

using quillory::CivilDate;
using quillory::HistoryStore;
using quillory::ScopedTimeZone;
using quillory::mcp::JSON;
using quillory::testing::moment;
using quillory::testing::TempFolder;
using quillory::testing::writeLibrary;
namespace Tools = quillory::mcp::Tools;

namespace {

// Turns a local date and wall-clock time into an instant through quillory::Calendar, so the same
// arguments give a different instant under each ScopedTimeZone; it has to be called after the zone
// is set.
double at(CivilDate date, int hour, int minute, double second) {
    return quillory::Calendar().instant(date, hour, minute, second);
}

// Hands the arguments and the store to Tools::search in the order it takes them, so each case
// reads as a single call.
std::string search(HistoryStore& store, JSON arguments) { return Tools::search(arguments, store); }

}  // namespace

// The same wall-clock moments in two zones give the same text: times are local, and a moment
// at 23:30 stays on its own day.
TEST(SearchTool, LaysOutMomentsNewestFirstInLocalTime) {
    // The expected strings below do not change with the zone: each moment is built from local wall
    // time and printed back in that same zone, so 23:30 on 9 March stays on the 9th in both.
    for (const char* zone : {"America/Los_Angeles", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone timeZone(zone);
        TempFolder library;
        writeLibrary(library.path(),
                     {
                         moment("a", at({2024, 3, 9}, 23, 30, 5), "Firefox", "Invoice 117\nAmount due: 1,250.00 EUR",
                                "Invoice 117 \xe2\x80\x94 Acme", "https://acme.example/invoices/117"),
                         moment("b", at({2024, 3, 9}, 9, 15, 0.75), "Terminal", "invoice parser failed: Error 2"),
                         moment("c", at({2024, 3, 10}, 8, 0, 0), "", "  Pay the invoice \n", "Notes"),
                         moment("d", at({2024, 3, 8}, 12, 0, 0), "Mail", "Nothing relevant here"),
                     });
        const auto store = HistoryStore::openReadingOnly(library.path());

        // Moment c has no app, so its header keeps an empty field between two separators; its text
        // is trimmed of the surrounding spaces and the trailing line feed.
        const std::string c = "2024-03-10 08:00:00 \xc2\xb7  \xc2\xb7 Notes\nPay the invoice";
        const std::string a =
            "2024-03-09 23:30:05 \xc2\xb7 Firefox \xc2\xb7 Invoice 117 \xe2\x80\x94 Acme \xc2\xb7 "
            "https://acme.example/invoices/117\nInvoice 117\nAmount due: 1,250.00 EUR";
        // Moment b was saved at 9:15:00.75, and the header shows 09:15:00, so the fraction of a
        // second is dropped rather than rounded.
        const std::string b = "2024-03-09 09:15:00 \xc2\xb7 Terminal\ninvoice parser failed: Error 2";

        // Newest first: c on the 10th, then a at 23:30 and b at 09:15 on the 9th, joined by a
        // blank line; d does not match, and "Invoice" matches "invoice" whatever its case.
        EXPECT_EQ(search(*store, JSON::object({{"query", "Invoice"}})), c + "\n\n" + a + "\n\n" + b);
        EXPECT_EQ(search(*store, JSON::object({{"query", "invoice"}, {"day", "2024-03-09"}})), a + "\n\n" + b);
        EXPECT_EQ(search(*store, JSON::object({{"query", "invoice"}, {"app", "Terminal"}})), b);
        // The spaces around the query are trimmed, and limit 1 keeps only the newest match, c.
        EXPECT_EQ(search(*store, JSON::object({{"query", " invoice "}, {"limit", 1}})), c);
        // An empty app matches only moments saved with no app, which here is c alone.
        EXPECT_EQ(search(*store, JSON::object({{"query", "invoice"}, {"app", ""}})), c);
    }
}

TEST(SearchTool, SaysWhenNothingMatchesWithTheQueryAsSent) {
    ScopedTimeZone timeZone("UTC");
    TempFolder library;
    writeLibrary(library.path(), {moment("a", 1'700'000'000, "Firefox", "Invoice 117")});
    const auto store = HistoryStore::openReadingOnly(library.path());
    // Each query is quoted back exactly as sent, spaces included; "invoice zebra" finds nothing
    // although "invoice" alone matches, so every word of the query must be found.
    for (const std::string query : {"zebra", "  zebra ", "?!", "invoice zebra"}) {
        EXPECT_EQ(search(*store, JSON::object({{"query", query}})),
                  "Nothing in the screen history matches \xe2\x80\x9c" + query + "\xe2\x80\x9d.");
    }
    // 1,700,000,000 is 2023-11-14 22:13:20 in UTC, so the day filter for the 15th leaves nothing.
    EXPECT_EQ(search(*store, JSON::object({{"query", "invoice"}, {"day", "2023-11-15"}})),
              "Nothing in the screen history matches \xe2\x80\x9cinvoice\xe2\x80\x9d.");
}

TEST(SearchTool, ShowsThePassageAroundTheQuerysWords) {
    ScopedTimeZone timeZone("UTC");
    std::string before, after;
    // before is 60 × 6 = 360 characters, so the match starts at 360 and the window at 360 − 100 =
    // 260; because it starts and ends inside the text, an ellipsis is added on each side.
    for (int i = 0; i < 60; ++i) before += "lorem ";
    for (int i = 0; i < 60; ++i) after += " ipsum";
    const std::string text = before + "INVOICE total" + after + " invoice\u2461 due";
    TempFolder library;
    writeLibrary(library.path(), {moment("a", 1'700'000'000, "Mail", text)});
    const auto store = HistoryStore::openReadingOnly(library.path());
    const std::string line = "2023-11-14 22:13:20 \xc2\xb7 Mail\n";

    // Matched whatever its case: the window starts a third of 300 characters before it.
    EXPECT_EQ(search(*store, JSON::object({{"query", "Invoice"}})),
              line + "\xe2\x80\xa6" + text.substr(before.size() - 100, 300) + "\xe2\x80\xa6");
    // Numbers other than digits part words: "invoice②" looks for "invoice".
    EXPECT_EQ(search(*store, JSON::object({{"query", "invoice\u2461"}})),
              line + "\xe2\x80\xa6" + text.substr(before.size() - 100, 300) + "\xe2\x80\xa6");
    // Words shorter than three characters are not looked for: the passage starts at the beginning.
    EXPECT_EQ(search(*store, JSON::object({{"query", "to"}})), line + text.substr(0, 300) + "\xe2\x80\xa6");
}

// The query is checked before the day: the second case has a bad day too, yet it fails on the
// query. A day that is well formed but not on the calendar gets a different message from one that
// cannot be read at all.
TEST(SearchTool, BadArgumentsFailBeforeTheStoreIsAsked) {
    TempFolder library;
    writeLibrary(library.path(), {});
    const auto store = HistoryStore::openReadingOnly(library.path());
    const struct {
        JSON arguments;
        std::string message;
    } cases[] = {
        {JSON::object({{"query", "\n\n"}}), "search_screen_history needs a query."},
        {JSON::object({{"query", 3}, {"day", "bad"}}), "search_screen_history needs a query."},
        {JSON::object({{"query", "x"}, {"day", "2024-02-30"}}),
         "2024-02-30 is not a day on the calendar. Days are YYYY-MM-DD."},
        {JSON::object({{"query", "x"}, {"day", "tomorrow"}}),
         "tomorrow is not a date Quillory can read. Days are YYYY-MM-DD."},
    };
    for (const auto& c : cases) {
        try {
            search(*store, c.arguments);
            // Reached only when search returns without throwing; the encoded arguments name the
            // case that failed.
            ADD_FAILURE() << c.arguments.encoded();
        } catch (const quillory::StoreError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}
