/*
 * Tests the read side of HistoryStore against a fixed library of ten memories in Berlin time. It
 * covers filtered newest-first fetches, ranked candidates, look-ups by id, per-day counts, library
 * stats, the caps on limits, query plans and decimal text. The fixture builds a fresh store in a
 * temporary folder and inserts its library through HistoryStoreTesting in the constructor, so each
 * test starts from the same rows. Member order matters: zone comes before library, so every
 * instant computed by at uses Berlin rules, and store is built last, after temp exists.
 */
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "core/store/store_error.h"

#include "history_store_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using quillory::Calendar;
using quillory::CivilDate;
using quillory::HistoryStore;
using quillory::HistoryStoreTesting;
using quillory::LibraryStats;
using quillory::Memory;
using quillory::ScopedTimeZone;
using quillory::StoreError;
using quillory::testing::TempFolder;

namespace {

using Ids = std::vector<std::string>;
using Days = std::map<double, std::int64_t>;

// Keeps the ids in result order, so a comparison checks the order as well as the membership.
Ids ids(const std::vector<Memory>& memories) {
    Ids out;
    for (const auto& m : memories) out.push_back(m.id);
    return out;
}

// A small library in Berlin time: two ordinary days whose screenshots run past midnight, the
// spring day of 23 hours and the autumn day of 25.
class HistoryStoreRead : public ::testing::Test {
protected:
    // Members are built in declaration order, so zone, temp and library are ready before store
    // opens in temp's folder and the ten memories go in.
    HistoryStoreRead() : store(temp.path()) {
        HistoryStoreTesting::insert(store, library);
    }

    // Converts local wall-clock time to an instant under whatever zone is in effect, here the
    // fixture's Berlin zone.
    static double at(CivilDate date, int hour, int minute, double second = 0) {
        return Calendar().instant(date, hour, minute, second);
    }
    // The filename is always the id plus ".jpg"; title and link default to empty.
    static Memory make(std::string id, double timestamp, std::string app, std::string bundle, std::string text,
                       std::int64_t bytes, std::string title = "", std::string link = "") {
        return Memory{id, timestamp, std::move(app), std::move(bundle), std::move(text), id + ".jpg", bytes,
                      std::move(title), std::move(link)};
    }
    // Throws with the id when it is not in the fixture library, so a mistyped id fails the test
    // instead of matching nothing.
    const Memory& byId(const std::string& id) const {
        for (const auto& m : library)
            if (m.id == id) return m;
        throw std::runtime_error(id);
    }

    static constexpr CivilDate may10{2024, 5, 10};
    static constexpr CivilDate may11{2024, 5, 11};
    static constexpr CivilDate spring{2024, 3, 31};
    static constexpr CivilDate autumn{2024, 10, 27};

    ScopedTimeZone zone{"Europe/Berlin"};
    TempFolder temp;
    // m1 and m2 share one instant and come back m2 first, the later insert first. m3b sits a
    // millisecond before midnight and m5 exactly on it. m8 falls in the autumn hour that repeats.
    // "firefox" and "Firefox" stay two apps.
    const std::vector<Memory> library = {
        make("m1", at(may10, 9, 0, 0.25), "Firefox", "org.mozilla.firefox", "Quarterly invoice for the blue chair", 100,
             "Invoice 4411 \u2014 Shop", "https://shop.example/orders"),
        make("m2", at(may10, 9, 0, 0.25), "Terminal", "org.gnome.Terminal", "make: *** [all] Error 2", 200, "build"),
        make("m3", at(may10, 23, 50), "Terminal", "", "late night chair repair", 300),
        make("m3b", at(may10, 23, 59, 59.999), "Terminal", "", "last second", 5),
        make("m4", at(may11, 0, 10), "Terminal", "", "still the chair", 400),
        make("m5", at(may11, 0, 0), "Firefox", "org.mozilla.firefox", "midnight invoice", 500),
        make("m6", at(spring, 23, 30), "Slack", "com.slack.Slack", "I\u015EIK sprint planning", 600),
        make("m7", at(spring, 1, 30), "Slack", "", "early", 700),
        make("m8", at(autumn, 2, 30), "firefox", "", "the hour that repeats", 800),
        make("m9", at(autumn, 23, 59), "firefox", "", "end of a long day", 900),
    };
    HistoryStore store;
};

}  // namespace

TEST_F(HistoryStoreRead, FetchListsNewestFirstWithItsFilters) {
    // Any instant inside a day selects that whole local day, so noon of May 10 selects May 10.
    const double mid = at(may10, 12, 0);
    struct Case {
        std::string query;
        std::optional<double> day;
        std::optional<std::string> app;
        Ids expected;
    };
    // A blank or whitespace query lists everything, and a query of only punctuation finds nothing.
    // The app filter is case sensitive, so "terminal" matches none.
    const std::vector<Case> cases = {
        {"", std::nullopt, std::nullopt, {"m9", "m8", "m4", "m5", "m3b", "m3", "m2", "m1", "m6", "m7"}},
        {" \n\t ", std::nullopt, std::nullopt, {"m9", "m8", "m4", "m5", "m3b", "m3", "m2", "m1", "m6", "m7"}},
        {"?!* \"", std::nullopt, std::nullopt, {}},
        {"invo", std::nullopt, std::nullopt, {"m5", "m1"}},             // prefix, text or title
        {"shop orders", std::nullopt, std::nullopt, {"m1"}},            // title and link
        {"CHAIR blue", std::nullopt, std::nullopt, {"m1"}},             // every word required
        {"\u0131\u015F\u0131k", std::nullopt, std::nullopt, {"m6"}},   // dotless spelling finds IŞIK
        {"error OR", std::nullopt, std::nullopt, {}},                   // OR is a word, not an operator
        {"", mid, std::nullopt, {"m3b", "m3", "m2", "m1"}},            // the next midnight is excluded
        {"", at(may11, 0, 0), std::nullopt, {"m4", "m5"}},
        {"chair", mid, std::nullopt, {"m3", "m1"}},
        {"", std::nullopt, std::string("Terminal"), {"m4", "m3b", "m3", "m2"}},
        {"", std::nullopt, std::string("terminal"), {}},
        {"", std::nullopt, std::string("firefox"), {"m9", "m8"}},
        {"", at(spring, 12, 0), std::nullopt, {"m6", "m7"}},           // 23-hour day
        {"", at(autumn, 12, 0), std::string("firefox"), {"m9", "m8"}}, // 25-hour day
    };
    for (const auto& c : cases) {
        // A limit of 100 exceeds the library, so no case is truncated.
        EXPECT_EQ(ids(store.fetch(c.query, c.day, c.app, 100, true)), c.expected)
            << "'" << c.query << "' " << c.day.value_or(0) << " " << c.app.value_or("");
    }
}

TEST_F(HistoryStoreRead, FetchReadsEveryFieldAndCanLeaveTheTextOut) {
    // Comparing whole Memory values checks the timestamp, title, link, filename and bytes as read
    // back, not only the id.
    const auto found = store.fetch("chair blue", std::nullopt, std::nullopt, 10, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], byId("m1"));

    // With withText false, only the text comes back empty. The limit of 3 keeps the three newest
    // rows.
    const auto listed = store.fetch("", std::nullopt, std::nullopt, 3, false);
    ASSERT_EQ(listed.size(), 3u);
    for (const auto& m : listed) {
        Memory expected = byId(m.id);
        expected.text.clear();
        EXPECT_EQ(m, expected);
    }
    // Zero and negative limits are raised to one row, not to none.
    EXPECT_EQ(store.fetch("", std::nullopt, std::nullopt, 0, true).size(), 1u);
    EXPECT_EQ(store.fetch("", std::nullopt, std::nullopt, -5, true).size(), 1u);
}

TEST_F(HistoryStoreRead, CandidatesRankTitleThenLinkThenText) {
    // Each memory holds "zebra" in just one field, so its rank depends only on which field that
    // is.
    HistoryStoreTesting::insert(store, {
                                           make("z-text", at(may10, 10, 0), "Notes", "", "zebra crossing", 1),
                                           make("z-title", at(may10, 11, 0), "Notes", "", "crossing", 1, "zebra"),
                                           make("z-link", at(may10, 12, 0), "Notes", "", "crossing", 1, "",
                                                "https://zebra"),
                                       });
    // Unlike fetch, a question needs no word besides "zebra" to match, and its other words do not
    // shut this memory out.
    EXPECT_EQ(ids(store.candidates("Where was the zebra?", std::nullopt, std::nullopt, 10)),
              (Ids{"z-title", "z-link", "z-text"}));
    // A limit of 1 keeps only the best-ranked match.
    EXPECT_EQ(ids(store.candidates("zebra", std::nullopt, std::string("Notes"), 1)), (Ids{"z-title"}));
    // Every zebra memory is on May 10, so a May 11 day filter leaves none.
    EXPECT_EQ(ids(store.candidates("zebra", at(may11, 5, 0), std::nullopt, 10)), Ids{});

    // m8 holds "the" but is not among the results, so common question words are not searched. The
    // other four each match "invoice" or "chair".
    const auto invoice = store.candidates("Where did I see the invoice for the blue chair?", std::nullopt,
                                          std::nullopt, 10);
    ASSERT_FALSE(invoice.empty());
    EXPECT_EQ(invoice.front(), byId("m1"));  // read with its text
    Ids sorted = ids(invoice);
    std::sort(sorted.begin(), sorted.end());
    // The ranks of the three lower results are not fixed, so they are compared as a sorted set.
    EXPECT_EQ(sorted, (Ids{"m1", "m3", "m4", "m5"}));
    // Day and app filters combine: m4 is Terminal but on May 11, and m1 is on May 10 but in
    // Firefox.
    EXPECT_EQ(ids(store.candidates("chair", at(may10, 8, 0), std::string("Terminal"), 10)), (Ids{"m3"}));
    EXPECT_TRUE(store.candidates("? !", std::nullopt, std::nullopt, 10).empty());
}

TEST_F(HistoryStoreRead, MemoriesFollowTheOrderOfTheIds) {
    EXPECT_TRUE(store.memories({}).empty());
    // Repeated ids are answered each time in request order, and an unknown id is dropped without
    // error.
    const auto found = store.memories({"m2", "m1", "m2", "nope"});
    ASSERT_EQ(ids(found), (Ids{"m2", "m1", "m2"}));
    EXPECT_EQ(found[1], byId("m1"));

    Ids many;
    // Of these 600 ids only the first 500 are looked up, so m5 at index 500 is left out.
    for (int i = 0; i < 600; ++i) many.push_back("unknown" + std::to_string(i));
    many[0] = "m7";
    many[499] = "m6";
    many[500] = "m5";  // past the first 500: not looked up
    EXPECT_EQ(ids(store.memories(many)), (Ids{"m7", "m6"}));
}

TEST_F(HistoryStoreRead, DayCountsPlaceEachMemoryInItsLocalDay) {
    const Calendar calendar;
    const auto day = [&](CivilDate date) { return calendar.startOf(date); };
    // May 10 holds m1, m2, m3 and m3b. m5, exactly at midnight, counts toward May 11.
    EXPECT_EQ(store.dayCounts("", std::nullopt),
              (Days{{day(spring), 2}, {day(may10), 4}, {day(may11), 2}, {day(autumn), 2}}));
    EXPECT_EQ(store.dayCounts("chair", std::nullopt), (Days{{day(may10), 2}, {day(may11), 1}}));
    // A query of only a space counts as no query, so all four Terminal memories are counted.
    EXPECT_EQ(store.dayCounts(" ", std::string("Terminal")), (Days{{day(may10), 3}, {day(may11), 1}}));
    EXPECT_EQ(store.dayCounts("chair", std::string("Firefox")), (Days{{day(may10), 1}}));
    EXPECT_TRUE(store.dayCounts("...", std::nullopt).empty());
}

// Stats take apps and bundles from the inserted rows and must agree with the fixture's totals.
TEST_F(HistoryStoreRead, StatsTotalTheLibraryFromItsCounters) {
    const Calendar calendar;
    LibraryStats expected;
    expected.count = 10;
    // The sizes of all ten memories sum to 4505.
    expected.bytes = 100 + 200 + 300 + 5 + 400 + 500 + 600 + 700 + 800 + 900;
    // Apps come in byte order, with capitals first, so "firefox" sorts after "Terminal".
    expected.apps = {"Firefox", "Slack", "Terminal", "firefox"};
    expected.days = {{calendar.startOf(spring), 2},
                     {calendar.startOf(may10), 4},
                     {calendar.startOf(may11), 2},
                     {calendar.startOf(autumn), 2}};
    // Terminal is paired with m2's bundle even though its other three memories have none; firefox
    // only ever has an empty bundle.
    expected.bundles = {{"Firefox", "org.mozilla.firefox"},
                        {"Slack", "com.slack.Slack"},
                        {"Terminal", "org.gnome.Terminal"},
                        {"firefox", ""}};
    EXPECT_EQ(store.stats(), expected);
}

TEST(HistoryStoreStats, EmptyLibrary) {
    TempFolder temp;
    HistoryStore store(temp.path());
    // An empty store gives default stats and an empty day map, not an error.
    EXPECT_EQ(store.stats(), LibraryStats{});
    EXPECT_TRUE(store.dayCounts("", std::nullopt).empty());
}

TEST(HistoryStoreStats, DaysAgreeWithTheCalendarInEveryZone) {
    // Zones with a skipped midnight, a 45-minute offset and a half-hour daylight shift.
    for (const char* name : {"Europe/Berlin", "America/Santiago", "Asia/Kathmandu", "Australia/Lord_Howe"}) {
        SCOPED_TRACE(name);
        ScopedTimeZone zone(name);
        TempFolder temp;
        HistoryStore store(temp.path());
        std::vector<Memory> memories;
        const double start = Calendar().instant({2024, 3, 28}, 0, 0, 0);
        // Every 47 minutes for 200 days, across both changes of daylight saving time.
        for (int i = 0; i < 200 * 24 * 60 / 47; ++i) {
            const std::string id = "m" + std::to_string(i);
            // A nonzero i % 3 gives app "A", so every third memory is "B".
            memories.push_back(Memory{id, start + i * 47 * 60.0, i % 3 ? "A" : "B", "", "", id, 1, "", ""});
        }
        HistoryStoreTesting::insert(store, memories);

        const Calendar calendar;
        Days expected;
        // The expected days come straight from Calendar.startOfDay, the reference that both stats
        // and dayCounts must match.
        for (const auto& m : memories) ++expected[calendar.startOfDay(m.timestamp)];
        EXPECT_EQ(store.stats().days, expected);
        EXPECT_EQ(store.dayCounts("", std::nullopt), expected);
    }
}

TEST(HistoryStoreLimits, ListingAndRankingAreCapped) {
    TempFolder temp;
    HistoryStore store(temp.path());
    std::vector<Memory> memories;
    // 86401 memories one second apart, of which the first 250 hold "zebra".
    for (int i = 0; i < 86401; ++i) {
        const std::string id = std::to_string(i);
        memories.push_back(Memory{id, 1.0 * i, "App", "", i < 250 ? "zebra" : "", id, 0, "", ""});
    }
    HistoryStoreTesting::insert(store, memories);
    // A fetch is capped at 86400 rows, whatever limit is asked for.
    EXPECT_EQ(store.fetch("", std::nullopt, std::nullopt, 100000, false).size(), 86400u);
    EXPECT_EQ(store.fetch("zebra", std::nullopt, std::nullopt, 100000, false).size(), 250u);
    // Candidates are capped at 200, and a limit of 0 still yields one.
    EXPECT_EQ(store.candidates("zebra", std::nullopt, std::nullopt, 1000).size(), 200u);
    EXPECT_EQ(store.candidates("zebra", std::nullopt, std::nullopt, 0).size(), 1u);
}

TEST_F(HistoryStoreRead, QueryPlan) {
    // The plan text must name the memories_time index for a time range read newest first.
    EXPECT_NE(store.queryPlan("SELECT id FROM memories WHERE timestamp >= 1 ORDER BY timestamp DESC")
                  .find("memories_time"),
              std::string::npos);
    try {
        store.queryPlan("SELECT * FROM missing_table");
        FAIL() << "planned";
    } catch (const StoreError& error) {
        // A failure to plan surfaces as StoreError carrying the database's own message.
        EXPECT_STREQ(error.what(), "no such table: missing_table");
    }
}

TEST(HistoryStoreDecimals, SeventeenDigitsInPlainNotation) {
    // decimalText writes up to 17 significant digits with no exponent and no trailing zeros. So
    // 0.1 shows its binary error, and 1e21 is written out in full.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0"}, {1700000000, "1700000000"}, {1700000000.25, "1700000000.25"}, {-1.5, "-1.5"},
        {0.1, "0.10000000000000001"}, {899.9, "899.89999999999998"}, {1e21, "1000000000000000000000"},
        {1649176170.5595331, "1649176170.5595331"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(quillory::decimalText(value), text);
    // The extremes, including the smallest subnormal and the largest finite double, must read back
    // exactly through strtod.
    for (const double value : {1718000000.123456, 5e-324, 1.7976931348623157e308, -0.3})
        EXPECT_EQ(std::strtod(quillory::decimalText(value).c_str(), nullptr), value);
}
