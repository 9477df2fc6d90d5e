// The store answers a search through sets of rowids, index walks and row look-ups chosen by
// how many rows match. Whatever it chooses, the answer must be the one a single plain
// statement gives: the same memories in the same order. Random libraries, with many equal
// times and equal texts, are searched both ways for every combination of words, day and
// application.
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "core/store/rowid_set.h"
#include "core/time/local_calendar.h"

#include "history_store_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>

using quillory::Calendar;
using quillory::DayInterval;
using quillory::HistoryStore;
using quillory::HistoryStoreTesting;
using quillory::Memory;
using quillory::RowidSet;
using quillory::ScopedTimeZone;
using quillory::testing::Database;
using quillory::testing::TempFolder;

namespace {

using Days = std::map<double, std::int64_t>;

// --- The plain statements, one per operation, as the store ran them before ---

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& values) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
    return statement;
}

std::string column(sqlite3_stmt* statement, int i) {
    const auto* text = sqlite3_column_text(statement, i);
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::vector<Memory> plainMemories(sqlite3* db, const std::string& sql, const std::vector<std::string>& values) {
    sqlite3_stmt* statement = prepare(db, sql, values);
    std::vector<Memory> out;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        out.push_back(Memory{column(statement, 0), sqlite3_column_double(statement, 1), column(statement, 2),
                             column(statement, 3), column(statement, 4), column(statement, 5),
                             sqlite3_column_int64(statement, 6), column(statement, 7), column(statement, 8)});
    }
    sqlite3_finalize(statement);
    return out;
}

std::string joinedBy(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

// The word condition of a query; false when the query holds text but no word.
bool wordCondition(const std::string& query, std::vector<std::string>& conditions, std::vector<std::string>& values) {
    if (query.find_first_not_of(" \t\n") == std::string::npos) return true;
    const auto expression = HistoryStore::searchExpression(query);
    if (!expression) return false;
    conditions.push_back("rowid IN (SELECT rowid FROM memory_search WHERE memory_search MATCH ?)");
    values.push_back(*expression);
    return true;
}

void dayCondition(std::optional<double> day, const std::string& column, std::vector<std::string>& conditions,
                  std::vector<std::string>& values) {
    if (!day) return;
    const auto interval = Calendar().dayInterval(*day);
    conditions.push_back(column + " >= ? AND " + column + " < ?");
    values.push_back(quillory::decimalText(interval->start));
    values.push_back(quillory::decimalText(interval->end));
}

std::string titleAndLink(int schema, const std::string& prefix = "") {
    return schema < 3 ? "'' AS title, '' AS link" : prefix + "title, " + prefix + "link";
}

std::vector<Memory> plainFetch(sqlite3* db, int schema, const std::string& query, std::optional<double> day,
                               const std::optional<std::string>& app, int limit, bool withText) {
    std::vector<std::string> conditions;
    std::vector<std::string> values;
    if (!wordCondition(query, conditions, values)) return {};
    dayCondition(day, "timestamp", conditions, values);
    if (app) {
        conditions.push_back("app_name = ?");
        values.push_back(*app);
    }
    std::string sql = std::string("SELECT id, timestamp, app_name, bundle_id, ") + (withText ? "text" : "'' AS text") +
                      ", filename, bytes, " + titleAndLink(schema) + " FROM memories";
    if (!conditions.empty()) sql += " WHERE " + joinedBy(conditions, " AND ");
    sql += " ORDER BY timestamp DESC, rowid DESC LIMIT " + std::to_string(std::clamp(limit, 1, 86400));
    return plainMemories(db, sql, values);
}

std::vector<Memory> plainCandidates(sqlite3* db, int schema, const std::string& question, std::optional<double> day,
                                    const std::optional<std::string>& app, int limit) {
    const auto expression = HistoryStore::questionExpression(question);
    if (!expression) return {};
    std::vector<std::string> conditions{"s.rowid = m.rowid"};
    std::vector<std::string> values{*expression};
    dayCondition(day, "m.timestamp", conditions, values);
    if (app) {
        conditions.push_back("m.app_name = ?");
        values.push_back(*app);
    }
    const std::string weights = schema < 3 ? "0.0, 1.0, 1.0" : "0.0, 1.0, 8.0, 4.0, 1.0";
    return plainMemories(db,
                         "SELECT m.id, m.timestamp, m.app_name, m.bundle_id, m.text, m.filename, m.bytes, " +
                             titleAndLink(schema, "m.") + " FROM memories m, (SELECT rowid, bm25(memory_search, " +
                             weights + ") AS rank FROM memory_search WHERE memory_search MATCH ?) s WHERE " +
                             joinedBy(conditions, " AND ") + " ORDER BY s.rank LIMIT " +
                             std::to_string(std::clamp(limit, 1, 200)),
                         values);
}

Days plainDayCounts(sqlite3* db, const std::string& query, const std::optional<std::string>& app) {
    std::vector<std::string> conditions;
    std::vector<std::string> values;
    if (!wordCondition(query, conditions, values)) return {};
    if (app) {
        conditions.push_back("app_name = ?");
        values.push_back(*app);
    }
    std::string sql = "SELECT timestamp FROM memories";
    if (!conditions.empty()) sql += " WHERE " + joinedBy(conditions, " AND ");
    sqlite3_stmt* statement = prepare(db, sql, values);
    Days days;
    const Calendar calendar;
    while (sqlite3_step(statement) == SQLITE_ROW) ++days[calendar.startOfDay(sqlite3_column_double(statement, 0))];
    sqlite3_finalize(statement);
    return days;
}

// --- Random libraries ---

struct Word {
    const char* text;
    double share;  // of the memories that hold it
};
// From a word in nearly every memory to one in a few; "vintage" only in the oldest ones, so
// that a walk newest first meets it late; bilgi also in its dotless spellings.
const Word vocabulary[] = {{"alpha", 0.85}, {"beta", 0.35},  {"gamma", 0.06}, {"delta", 0.006},
                           {"bilgi", 0.1},  {"bılgı", 0.05}, {"vintage", 0}};

struct App {
    const char* name;
    const char* bundle;
};
// One application under two bundle identifiers, and two names that differ only in case.
const App apps[] = {{"Firefox", "org.mozilla.firefox"}, {"Firefox", "firefox-esr"}, {"Terminal", "org.gnome.Terminal"},
                    {"Notes", ""}, {"firefox", ""}};

struct Library {
    std::vector<Memory> memories;  // in insertion (rowid) order
    std::vector<double> days;      // an instant in each local day the library spans
};

// Memories over three days across the spring change of daylight saving time in Berlin; a
// quarter share the time of another, a third copy another's text and title (equal ranks), a
// few fall exactly on a midnight. Rows are inserted in an order only loosely tied to time.
Library randomLibrary(std::mt19937& random, int count) {
    const Calendar calendar;
    const double first = calendar.startOf({2024, 3, 30});
    const double last = calendar.startOf({2024, 4, 2});
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        if (!times.empty() && unit(random) < 0.25) {
            times.push_back(times[random() % times.size()]);
        } else if (unit(random) < 0.02) {
            times.push_back(calendar.startOf(Calendar::addDays({2024, 3, 30}, static_cast<int>(random() % 3))));
        } else {
            times.push_back(first + std::floor(unit(random) * (last - first) * 1000) / 1000);
        }
    }
    std::sort(times.begin(), times.end());
    const double vintageBefore = times.empty() ? 0 : times[times.size() * 15 / 100];

    Library library;
    for (int i = 0; i < count; ++i) {
        // Mostly in time order, with rows moved about: rowids do not follow time.
        const std::size_t at = unit(random) < 0.7 ? static_cast<std::size_t>(i) : random() % times.size();
        std::swap(times[static_cast<std::size_t>(i)], times[at]);
        const double t = times[static_cast<std::size_t>(i)];
        const App& app = apps[std::min<std::size_t>(random() % 8, 4)];  // Notes and firefox are rarer
        Memory memory{"m" + std::to_string(i), t, app.name, app.bundle, "", "m" + std::to_string(i) + ".jpg", i,
                      "", ""};
        if (!library.memories.empty() && unit(random) < 0.33) {
            const Memory& copy = library.memories[random() % library.memories.size()];
            memory.text = copy.text;
            memory.title = copy.title;
        } else {
            for (const auto& word : vocabulary) {
                const bool vintage = std::string(word.text) == "vintage";
                if (vintage ? t < vintageBefore && unit(random) < 0.5 : unit(random) < word.share) {
                    (unit(random) < 0.2 ? memory.title : memory.text) += std::string(word.text) + " ";
                }
            }
            memory.text += "filler";
        }
        if (unit(random) < 0.1) memory.link = "https://alpha.example/" + std::to_string(i % 5);
        library.memories.push_back(std::move(memory));
    }
    for (int day = 0; day < 3; ++day) library.days.push_back(calendar.startOf({2024, 3, 30 + day}) + 3600 * 13);
    library.days.push_back(calendar.startOf({2024, 3, 30}) - 86400);  // a day without memories
    return library;
}

std::vector<std::string> idsFound(const std::vector<Memory>& memories) {
    std::vector<std::string> out;
    for (const auto& m : memories) out.push_back(m.id);
    return out;
}

// The same memories, compared whole; told apart by their ids.
testing::AssertionResult same(const std::vector<Memory>& ours, const std::vector<Memory>& plain) {
    if (ours == plain) return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(idsFound(ours)) << " where the plain statement gives "
                                       << testing::PrintToString(idsFound(plain));
}

// Every query, day, application and limit through the store and through the plain statements.
void expectSameAnswers(HistoryStore& store, sqlite3* plain, const Library& library) {
    const int schema = store.schemaVersion();
    const std::vector<std::string> queries = {"",      "alpha", "beta", "gamma",       "delta",       "vintage",
                                              "bilgi", "alp",   "alpha beta", "beta gamma", "vintage alpha",
                                              "nothingatall", "!?"};
    const std::vector<std::string> questions = {"alpha", "Where was the beta gamma?", "delta vintage",
                                                "bilgi filler", "what is it"};
    std::vector<std::optional<double>> days{std::nullopt};
    days.insert(days.end(), library.days.begin(), library.days.end());
    const std::vector<std::optional<std::string>> applications = {std::nullopt, "Firefox", "Terminal", "Notes",
                                                                  "firefox",    "Unknown"};
    const int limits[] = {1, 7, 1500};

    bool withText = false;
    for (const auto& app : applications) {
        for (const auto& query : queries) {
            EXPECT_EQ(store.dayCounts(query, app), plainDayCounts(plain, query, app))
                << "dayCounts '" << query << "' " << app.value_or("-");
            for (const auto& day : days) {
                for (const int limit : limits) {
                    withText = !withText;
                    EXPECT_TRUE(same(store.fetch(query, day, app, limit, withText),
                                     plainFetch(plain, schema, query, day, app, limit, withText)))
                        << "fetch '" << query << "' " << day.value_or(0) << " " << app.value_or("-") << " " << limit;
                }
            }
        }
        // With an application, the plain statement searches the full-text index once per row
        // of the application: too slow for the largest library, and ranking needs no more rows.
        if (library.memories.size() > 1000) continue;
        for (const auto& question : questions) {
            for (const auto& day : days) {
                for (const int limit : {1, 9, 200}) {
                    EXPECT_TRUE(same(store.candidates(question, day, app, limit),
                                     plainCandidates(plain, schema, question, day, app, limit)))
                        << "candidates '" << question << "' " << day.value_or(0) << " " << app.value_or("-") << " "
                        << limit;
                }
            }
        }
    }
}

TEST(HistoryStoreSearch, AnswersAsThePlainStatementsOnRandomLibraries) {
    ScopedTimeZone zone("Europe/Berlin");
    std::mt19937 random(20240331);
    // Small and large enough for every way of answering: word matches above and below the
    // point where an application's rowids are gathered, walks that end early and walks that
    // give up.
    for (const int count : {0, 30, 400, 6000}) {
        SCOPED_TRACE(testing::Message() << count << " memories");
        TempFolder temp;
        const Library library = randomLibrary(random, count);
        {
            HistoryStore store(temp.path());
            HistoryStoreTesting::insert(store, library.memories);
            expectSameAnswers(store, HistoryStoreTesting::connection(store), library);
        }
        // A library the application left at version 3 has no application index; the MCP
        // server reads it as it is.
        Database db(temp.path() / "history.sqlite");
        db.exec("DROP INDEX memories_app; PRAGMA user_version = 3;");
        const auto reader = HistoryStore::openReadingOnly(temp.path());
        SCOPED_TRACE("version 3, read-only");
        expectSameAnswers(*reader, db.handle(), library);
    }
}

TEST(RowidSetTest, HoldsItsRowidsWhetherCloseTogetherOrFarApart) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    const std::vector<std::vector<std::int64_t>> cases = {
        {},
        {7},
        {5, 3, 9, 3, 4, 5, 200},               // unsorted, repeated, close together
        {-3, -1, 0, 64, 63, 65, 128},          // across zero and word edges
        {lowest, -1, 1, 1000000000000, highest},  // far apart
    };
    for (const auto& rowids : cases) {
        const RowidSet set(rowids);
        std::vector<std::int64_t> expected = rowids;
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(set.sorted(), expected);
        EXPECT_EQ(set.size(), expected.size());
        std::vector<std::int64_t> probes = {lowest, highest, -2, 0, 2, 6, 8, 62, 66, 127, 129, 199, 201};
        for (const auto r : rowids) {
            probes.push_back(r);
            if (r != lowest) probes.push_back(r - 1);
            if (r != highest) probes.push_back(r + 1);
        }
        for (const auto probe : probes) {
            EXPECT_EQ(set.contains(probe), std::binary_search(expected.begin(), expected.end(), probe)) << probe;
        }
    }
    const RowidSet a({1, 2, 3, 10, 20, lowest});
    const RowidSet b({2, 3, 4, 20, 21, lowest});
    EXPECT_EQ(a.intersection(b).sorted(), (std::vector<std::int64_t>{lowest, 2, 3, 20}));
    EXPECT_TRUE(a.intersection(RowidSet()).empty());
}

}  // namespace
