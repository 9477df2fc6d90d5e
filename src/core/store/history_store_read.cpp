// The read side: listing, ranking, look-up by id, per-day counts and library totals.
#include "core/store/history_store.h"

#include "core/store/rowid_set.h"
#include "core/store/store_error.h"

#include "core/text/unicode.h"
#include "core/time/local_calendar.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace quillory {

namespace {

constexpr int maxListed = 86400;
constexpr int maxCandidates = 200;
constexpr std::size_t maxIds = 500;
// Reading one row by its rowid costs about as much as this many steps along an index. A walk
// of the time index that has cost as much as reading the rows of its set gives up for that.
constexpr std::size_t stepsPerRowRead = 16;
// Below this many word matches, reading each and checking its application costs less than
// gathering every rowid of the application.
constexpr std::size_t fewMatches = 4096;
// Up to this many rows are read directly: a walk could save no more than a fraction of a
// millisecond.
constexpr std::size_t fewRows = 256;
// The most rowids room is taken for ahead of reading them (32 MB): beyond, rowids lie far apart
// or the library is larger than any of screenshots taken every few seconds for decades.
constexpr std::int64_t maxReservedRowids = std::int64_t{1} << 22;

// What a search query asks of the full-text index.
struct WordFilter {
    bool matchesNothing = false;            // text was typed, but no word
    std::optional<std::string> expression;  // none: no word condition at all
};

WordFilter wordFilter(const std::string& query) {
    const auto trimmed = text::trimmed(query);
    if (trimmed.empty()) return {};
    auto expression = HistoryStore::searchExpression(trimmed);
    if (!expression) return {true, std::nullopt};
    return {false, std::move(expression)};
}

// The local day holding `day`; none without a day or when the calendar has no interval for it.
std::optional<DayInterval> localDay(std::optional<double> day) {
    if (!day) return std::nullopt;
    return Calendar().dayInterval(*day);
}

// Adds "timestamp >= ? AND timestamp < ?" for the day.
void addDayCondition(const std::optional<DayInterval>& day, std::string_view column,
                     std::vector<std::string>& conditions, std::vector<std::string>& values) {
    if (!day) return;
    const std::string c(column);
    conditions.push_back(c + " >= ? AND " + c + " < ?");
    values.push_back(decimalText(day->start));
    values.push_back(decimalText(day->end));
}

std::string whereClause(const std::vector<std::string>& conditions) {
    return conditions.empty() ? std::string() : " WHERE " + joined(conditions, " AND ");
}

// The rows of a set, bound as one array parameter (carray); the set outlives the statement's run.
void bindRowids(Statement& statement, int index, const RowidSet& rows) {
    sqlite3_carray_bind(statement.get(), index, const_cast<std::int64_t*>(rows.sorted().data()),
                        static_cast<int>(rows.size()), SQLITE_CARRAY_INT64, SQLITE_STATIC);
}

// Steps `walk`, whose first column is a rowid, handing each row of the set to `take` until it
// returns false or the rows end. False when `budget` steps ran out first.
template <typename Take>
bool walkRows(Statement& walk, const RowidSet& rows, std::size_t budget, Take take) {
    std::size_t steps = 0;
    while (walk.step()) {
        if (++steps > budget) return false;
        if (rows.contains(walk.integer(0)) && !take(walk)) return true;
    }
    return true;
}

// The several statements of one search read one state of the library, even while the
// application writes it. Inside a transaction already, that one holds.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(sqlite3_get_autocommit(db) ? db : nullptr) {
        if (db_ && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StoreError::ofConnection(db_);
    }
    ~ReadTransaction() {
        if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* db_;
};

// The local day start of ascending instants, asking the calendar once per day.
class DayFinder {
public:
    double start(double t) {
        if (!current_ || t < current_->start || t >= current_->end) {
            if (auto interval = calendar_.dayInterval(t)) {
                current_ = *interval;
            } else {
                const double start = calendar_.startOfDay(t);
                current_ = DayInterval{start, start};  // empty: the next instant asks again
            }
        }
        return current_->start;
    }

private:
    Calendar calendar_;
    std::optional<DayInterval> current_;
};

// Counts instants, given in ascending order, per local day.
class DayTally {
public:
    void add(double t) {
        const double start = days_.start(t);
        if (!last_ || lastStart_ != start) {
            last_ = &counts_[start];
            lastStart_ = start;
        }
        ++*last_;
    }
    void clear() {
        counts_.clear();
        last_ = nullptr;
    }
    std::map<double, std::int64_t> counts() && { return std::move(counts_); }

private:
    DayFinder days_;
    std::map<double, std::int64_t> counts_;
    std::int64_t* last_ = nullptr;
    double lastStart_ = 0;
};

// Lets a set of names be searched with a view of a column's text, without a copy.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

}  // namespace

struct HistoryStore::Filtered {
    RowidSet rows;
    bool appChecked = true;
};

template <typename Search>
auto HistoryStore::searching(std::unique_lock<std::mutex>& lock, Search search) -> decltype(search()) {
    refuseSearchingIfDamaged();
    decltype(search()) found;
    try {
        found = search();
    } catch (const StoreError& error) {
        if (!error.isDamage()) throw;
        // Damage that the check beside the store has not come to yet, or that came after it:
        // no later search reads it either.
        account(true);
        refuseSearchingIfDamaged();
        throw;
    }
    // Nothing found is told only of a history known to be sound: a search of a word on no
    // screenshot reads none of them, so it waits for the check beside the store (once it has
    // ended, at once).
    if (found.empty()) {
        confirmNothingFound(lock);
    } else {
        confirmSmallTablesRead(lock);
    }
    return found;
}

std::string HistoryStore::titleAndLinkColumns(std::string_view prefix) const {
    if (schemaVersion_ < 3) return "'' AS title, '' AS link";
    const std::string p(prefix);
    return p + "title, " + p + "link";
}

std::string HistoryStore::memoryColumns(bool withText) const {
    return std::string("SELECT id, timestamp, app_name, bundle_id, ") + (withText ? "text" : "'' AS text") +
           ", filename, bytes, " + titleAndLinkColumns();
}

Memory HistoryStore::memoryAt(const Statement& statement) {
    return Memory{statement.text(0), statement.real(1), statement.text(2), statement.text(3), statement.text(4),
                  statement.text(5), statement.integer(6), statement.text(7), statement.text(8)};
}

std::vector<Memory> HistoryStore::readMemories(Statement& statement) {
    std::vector<Memory> memories;
    while (statement.step()) memories.push_back(memoryAt(statement));
    return memories;
}

std::vector<Memory> HistoryStore::memoriesAt(const std::vector<std::int64_t>& rowids, bool withText) {
    auto read = statement(memoryColumns(withText) + " FROM memories WHERE rowid = ?");
    std::vector<Memory> memories;
    memories.reserve(rowids.size());
    for (const std::int64_t rowid : rowids) {
        sqlite3_bind_int64(read.get(), 1, rowid);
        if (read.step()) memories.push_back(memoryAt(read));
        read.reset();
    }
    refuseUnbacked(memories.size(), rowids.size());
    return memories;
}

void HistoryStore::refuseUnbacked(std::size_t found, std::size_t named) const {
    // One read transaction sees the index and the rows the same: in step, each row the index
    // names is there. Below version 3 the index, if any, is an older one of unknown layout.
    if (found < named && schemaVersion_ >= 3) {
        throw StoreError("The search index names screenshots that the history does not hold.", SQLITE_CORRUPT);
    }
}

void HistoryStore::refuseUnbacked(const RowidSet& named) {
    if (named.empty() || schemaVersion_ < 3) return;
    // NOT INDEXED: each rowid is looked up in the list itself.
    auto held = statement("SELECT count(*) FROM memories NOT INDEXED WHERE rowid IN carray(?1)");
    bindRowids(held, 1, named);
    held.step();
    refuseUnbacked(static_cast<std::size_t>(held.integer(0)), named.size());
}

std::vector<std::int64_t> HistoryStore::rowidsOf(const std::string& sql, const std::vector<std::string>& values) {
    auto prepared = statement(sql);
    bind(values, prepared);
    std::vector<std::int64_t> rowids;
    // Room for every row the statement can give, taken at once: a vector that grows as the
    // rows come asks the system for fresh pages again and again and moves the rows each time,
    // half of a search for a word on a sixth of a large library. Pages never written are never
    // taken, so a rare word costs no more.
    rowids.reserve(rowidSpan());
    while (prepared.step()) rowids.push_back(prepared.integer(0));
    return rowids;
}

std::size_t HistoryStore::rowidSpan() {
    // Each end is one walk down the table's tree.
    auto span = statement("SELECT (SELECT max(rowid) FROM memories) - (SELECT min(rowid) FROM memories) + 1");
    if (!span.step()) return 0;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(span.integer(0), 0, maxReservedRowids));
}

RowidSet HistoryStore::matchingRowids(const std::string& expression) {
    return RowidSet(rowidsOf("SELECT rowid FROM memory_search WHERE memory_search MATCH ?", {expression}));
}

RowidSet HistoryStore::applicationRowids(const std::string& app) {
    // Read from the (app_name, bundle_id) index alone.
    return RowidSet(rowidsOf("SELECT rowid FROM memories WHERE app_name = ?", {app}));
}

HistoryStore::Filtered HistoryStore::filtered(const std::optional<std::string>& expression,
                                               const std::optional<std::string>& app, bool narrowed) {
    Filtered found;
    if (expression) {
        found.rows = matchingRowids(*expression);
        if (found.rows.empty()) return found;
        // Beyond, the check beside the store finds an index out of step with the list.
        if (narrowed && found.rows.size() <= fewMatches) refuseUnbacked(found.rows);
    }
    if (!app) return found;
    if (schemaVersion_ < 4 || (expression && found.rows.size() < fewMatches)) {
        found.appChecked = false;
        return found;
    }
    auto ofApp = applicationRowids(*app);
    found.rows = expression ? found.rows.intersection(ofApp) : std::move(ofApp);
    return found;
}

std::vector<Memory> HistoryStore::fetch(const std::string& query, std::optional<double> day,
                                        const std::optional<std::string>& app, int limit, bool withText) {
    const auto words = wordFilter(query);
    if (words.matchesNothing) return {};
    const auto interval = localDay(day);
    const auto wanted = static_cast<std::size_t>(std::clamp(limit, 1, maxListed));
    std::vector<std::string> conditions;
    std::vector<std::string> values;
    addDayCondition(interval, "timestamp", conditions, values);

    std::unique_lock lock(mutex_);
    if (!words.expression && (!app || schemaVersion_ < 4)) {
        // Listing: the time index gives the rows newest first as they are.
        if (app) {
            conditions.push_back("app_name = ?");
            values.push_back(*app);
        }
        auto prepared = statement(memoryColumns(withText) + " FROM memories" + whereClause(conditions) +
                                  " ORDER BY timestamp DESC, rowid DESC LIMIT " + std::to_string(wanted));
        bind(values, prepared);
        return readMemories(prepared);
    }

    // The rowids that match are gathered first. When they are many, walking the time index
    // newest first meets the wanted ones soon; when they are few, their rows are read and
    // sorted. Whole rows are read only for the memories returned.
    return searching(lock, [&]() -> std::vector<Memory> {
        ReadTransaction transaction(db_);
        const auto found = filtered(words.expression, app, interval.has_value() || app.has_value());
        if (found.rows.empty()) return {};
        std::vector<std::int64_t> chosen;
        bool walked = false;
        // A walk pays when it can stop early: when the wanted rows are a small part of the set.
        if (found.appChecked && found.rows.size() > std::max(fewRows, 2 * wanted)) {
            auto walk = statement("SELECT rowid FROM memories" + whereClause(conditions) +
                                  " ORDER BY timestamp DESC, rowid DESC");
            bind(values, walk);
            walked = walkRows(walk, found.rows, stepsPerRowRead * found.rows.size(), [&](const Statement& row) {
                chosen.push_back(row.integer(0));
                return chosen.size() < wanted;
            });
        }
        if (!walked) {
            if (!found.appChecked) {
                conditions.push_back("app_name = ?");
                values.push_back(*app);
            }
            conditions.push_back("rowid IN carray(?" + std::to_string(values.size() + 1) + ")");
            // NOT INDEXED: each row of the set is looked up by its rowid, never found by a walk.
            auto sorted = statement("SELECT rowid FROM memories NOT INDEXED" + whereClause(conditions) +
                                    " ORDER BY timestamp DESC, rowid DESC LIMIT " + std::to_string(wanted));
            bind(values, sorted);
            bindRowids(sorted, static_cast<int>(values.size() + 1), found.rows);
            chosen.clear();
            while (sorted.step()) chosen.push_back(sorted.integer(0));
        }
        // Without a day, every row of the set is one of the memories read: fewer than asked
        // for and than the set holds means rows the index names are gone.
        if (!interval && found.appChecked) refuseUnbacked(chosen.size(), std::min(found.rows.size(), wanted));
        return memoriesAt(chosen, withText);
    });
}

std::vector<Memory> HistoryStore::candidates(const std::string& question, std::optional<double> day,
                                             const std::optional<std::string>& app, int limit) {
    const auto expression = questionExpression(question);
    if (!expression) return {};
    const auto interval = localDay(day);
    const auto wanted = static_cast<std::size_t>(std::clamp(limit, 1, maxCandidates));
    const std::string limitText = std::to_string(wanted);
    // Title hits weigh eight times, page addresses four; the id column never counts.
    const std::string rank = std::string("bm25(memory_search, ") +
                             (schemaVersion_ < 3 ? "0.0, 1.0, 1.0" : "0.0, 1.0, 8.0, 4.0, 1.0") + ") AS rank";

    std::unique_lock lock(mutex_);
    return searching(lock, [&]() -> std::vector<Memory> {
        if (app && schemaVersion_ < 4) {
            // Without the application index, the rows of an application are found by reading them.
            std::vector<std::string> conditions{"s.rowid = m.rowid"};
            std::vector<std::string> values{*expression};
            addDayCondition(interval, "m.timestamp", conditions, values);
            conditions.push_back("m.app_name = ?");
            values.push_back(*app);
            auto prepared =
                statement("SELECT m.id, m.timestamp, m.app_name, m.bundle_id, m.text, m.filename, m.bytes, " +
                          titleAndLinkColumns("m.") + "\nFROM memories m,\n     (SELECT rowid, " + rank +
                          "\n        FROM memory_search WHERE memory_search MATCH ?) s\nWHERE " +
                          joined(conditions, " AND ") + "\nORDER BY s.rank LIMIT " + limitText);
            bind(values, prepared);
            return readMemories(prepared);
        }

        // Ranked inside the full-text index alone, among the rows of the day and application when
        // asked; whole rows are read only for the ones returned.
        ReadTransaction transaction(db_);
        std::optional<RowidSet> within;
        // With an application, equal ranks come as its index lists the rows: by bundle identifier,
        // then in saving order. Without, in saving order.
        std::vector<std::int64_t> tieOrder;
        if (interval || app) {
            std::vector<std::string> conditions;
            std::vector<std::string> values;
            addDayCondition(interval, "timestamp", conditions, values);
            if (app) {
                // +: with a day, walk the day on the time index and read each row's application.
                conditions.push_back(interval ? "+app_name = ?" : "app_name = ?");
                values.push_back(*app);
            }
            tieOrder = rowidsOf("SELECT rowid FROM memories" + whereClause(conditions) +
                                    (app ? " ORDER BY bundle_id, rowid" : ""),
                                values);
            if (tieOrder.empty()) return {};
            within = RowidSet(tieOrder);
            if (!app) tieOrder.clear();
        }

        // The full-text index walks only the span of rowids the set covers (a day's rows lie close
        // together); +: the set then filters the ranked rows, rather than the full-text index being
        // searched once per row.
        const std::string ranked = "SELECT s.rowid, s.rank FROM (SELECT rowid, " + rank +
                                   " FROM memory_search WHERE memory_search MATCH ?1" +
                                   (within ? " AND rowid BETWEEN ?2 AND ?3) s WHERE +s.rowid IN carray(?4)" : ") s");
        auto prepared = statement(app ? ranked : ranked + " ORDER BY s.rank LIMIT " + limitText);
        bind({*expression}, prepared);
        if (within) {
            sqlite3_bind_int64(prepared.get(), 2, within->sorted().front());
            sqlite3_bind_int64(prepared.get(), 3, within->sorted().back());
            bindRowids(prepared, 4, *within);
        }
        std::vector<std::int64_t> chosen;
        if (!app) {
            while (prepared.step()) chosen.push_back(prepared.integer(0));
            return memoriesAt(chosen, true);
        }

        std::vector<std::pair<std::int64_t, std::size_t>> places;  // rowid, place among equal ranks
        places.reserve(tieOrder.size());
        for (std::size_t i = 0; i < tieOrder.size(); ++i) places.emplace_back(tieOrder[i], i);
        std::sort(places.begin(), places.end());
        struct Ranked {
            double rank;
            std::size_t place;
            std::int64_t rowid;
        };
        std::vector<Ranked> rows;
        while (prepared.step()) {
            const std::int64_t rowid = prepared.integer(0);
            const auto at = std::lower_bound(places.begin(), places.end(), std::pair{rowid, std::size_t{0}});
            rows.push_back({prepared.real(1), at->second, rowid});
        }
        const std::size_t kept = std::min(rows.size(), wanted);
        std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end(),
                          [](const Ranked& a, const Ranked& b) {
                              return a.rank < b.rank || (a.rank == b.rank && a.place < b.place);
                          });
        for (std::size_t i = 0; i < kept; ++i) chosen.push_back(rows[i].rowid);
        return memoriesAt(chosen, true);
    });
}

std::vector<Memory> HistoryStore::memories(const std::vector<std::string>& ids) {
    if (ids.empty()) return {};
    const std::vector<std::string> lookedUp(ids.begin(), ids.begin() + std::min(ids.size(), maxIds));
    std::string placeholders;
    for (std::size_t i = 0; i < lookedUp.size(); ++i) placeholders += i ? ",?" : "?";

    std::lock_guard lock(mutex_);
    auto prepared = statement("SELECT id, timestamp, app_name, bundle_id, text, filename, bytes, " +
                              titleAndLinkColumns() + "\nFROM memories WHERE id IN (" + placeholders + ")");
    bind(lookedUp, prepared);
    std::unordered_map<std::string, Memory> byId;
    for (auto& memory : readMemories(prepared)) {
        auto id = memory.id;
        byId.emplace(std::move(id), std::move(memory));
    }

    std::vector<Memory> found;
    for (const auto& id : lookedUp) {
        if (const auto it = byId.find(id); it != byId.end()) found.push_back(it->second);
    }
    return found;
}

std::map<double, std::int64_t> HistoryStore::dayCounts(const std::string& query,
                                                       const std::optional<std::string>& app) {
    const auto words = wordFilter(query);
    if (words.matchesNothing) return {};

    std::unique_lock lock(mutex_);
    DayTally tally;
    if (!words.expression && (!app || schemaVersion_ < 4)) {
        auto prepared = statement(std::string("SELECT timestamp FROM memories") + (app ? " WHERE app_name = ?" : "") +
                                  " ORDER BY timestamp");
        if (app) bind({*app}, prepared);
        while (prepared.step()) tally.add(prepared.real(0));
        return std::move(tally).counts();
    }

    // As in fetch: with many matching rows, one walk of the time index finds their times;
    // with few, their rows are read.
    return searching(lock, [&]() -> std::map<double, std::int64_t> {
        ReadTransaction transaction(db_);
        const auto found = filtered(words.expression, app, app.has_value());
        if (found.rows.empty()) return {};
        // Every row of the set is counted, unless the application is left to be checked.
        std::size_t counted = 0;
        if (found.appChecked && found.rows.size() > fewRows) {
            auto walk = statement("SELECT rowid, timestamp FROM memories ORDER BY timestamp, rowid");
            if (walkRows(walk, found.rows, stepsPerRowRead * found.rows.size(), [&](const Statement& row) {
                    tally.add(row.real(1));
                    ++counted;
                    return true;
                })) {
                refuseUnbacked(counted, found.rows.size());
                return std::move(tally).counts();
            }
            tally.clear();
            counted = 0;
        }
        const bool checkApp = !found.appChecked;
        auto sorted = statement(std::string("SELECT timestamp FROM memories NOT INDEXED WHERE ") +
                                (checkApp ? "app_name = ?1 AND rowid IN carray(?2)" : "rowid IN carray(?1)") +
                                " ORDER BY timestamp");
        if (checkApp) bind({*app}, sorted);
        bindRowids(sorted, checkApp ? 2 : 1, found.rows);
        while (sorted.step()) {
            tally.add(sorted.real(0));
            ++counted;
        }
        if (!checkApp) refuseUnbacked(counted, found.rows.size());
        return std::move(tally).counts();
    });
}

LibraryStats HistoryStore::stats() {
    std::lock_guard lock(mutex_);
    LibraryStats stats;
    {
        auto prepared = statement("SELECT slot, app_name, count, bytes FROM memory_slots ORDER BY slot");
        std::unordered_set<std::string, NameHash, std::equal_to<>> spellings;  // as stored
        std::set<std::string> canonical;
        DayFinder days;
        auto day = stats.days.end();
        while (prepared.step()) {
            const std::int64_t count = prepared.integer(2);
            stats.count += count;
            stats.bytes += prepared.integer(3);
            // Rows repeat a few names; only a spelling not met before is normalised.
            if (const auto app = prepared.textView(1); !spellings.contains(app)) {
                spellings.emplace(app);
                if (canonical.insert(text::nfc(app)).second) stats.apps.emplace_back(app);
            }
            const double start = days.start(static_cast<double>(prepared.integer(0)) * 900);
            if (day == stats.days.end() || day->first != start) day = stats.days.try_emplace(start, 0).first;
            day->second += count;
        }
    }
    std::sort(stats.apps.begin(), stats.apps.end(),
              [](const std::string& a, const std::string& b) { return text::alphabeticallyBefore(a, b); });
    stats.bundles = bundles();
    return stats;
}

std::map<std::string, std::string> HistoryStore::bundles() {
    // With the (app_name, bundle_id) index, walk the distinct names by seeking from one to the
    // next: a handful of look-ups per application instead of a pass over every memory.
    const char* sql = schemaVersion_ >= 4 ? R"sql(WITH RECURSIVE names(name) AS (
  SELECT min(app_name) FROM memories
  UNION ALL
  SELECT (SELECT min(app_name) FROM memories WHERE app_name > names.name) FROM names WHERE name IS NOT NULL
)
SELECT name, (SELECT max(bundle_id) FROM memories WHERE app_name = names.name) FROM names
WHERE name IS NOT NULL)sql"
                                          : "SELECT app_name, max(bundle_id) FROM memories GROUP BY app_name";
    auto prepared = statement(sql);
    std::map<std::string, std::string> bundles;
    while (prepared.step()) bundles[prepared.text(0)] = prepared.text(1);
    return bundles;
}

std::string HistoryStore::queryPlan(const std::string& sql) {
    std::lock_guard lock(mutex_);
    auto prepared = statement("EXPLAIN QUERY PLAN " + sql);
    std::vector<std::string> details;
    while (sqlite3_step(prepared.get()) == SQLITE_ROW) details.push_back(prepared.text(3));
    return joined(details, "; ");
}

}  // namespace quillory
