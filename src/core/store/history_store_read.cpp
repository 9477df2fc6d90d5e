// The read side: listing, ranking, look-up by id, per-day counts and library totals.
#include "core/store/history_store.h"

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

// Adds the full-text condition of a search query; false when the query, once trimmed, is not
// empty but holds no word (nothing can match it).
bool addWordCondition(const std::string& query, std::vector<std::string>& conditions,
                      std::vector<std::string>& values) {
    const auto trimmed = text::trimmed(query);
    if (trimmed.empty()) return true;
    const auto expression = HistoryStore::searchExpression(trimmed);
    if (!expression) return false;
    conditions.push_back("rowid IN (SELECT rowid FROM memory_search WHERE memory_search MATCH ?)");
    values.push_back(*expression);
    return true;
}

// Adds "timestamp >= ? AND timestamp < ?" for the local day holding `day`; no condition when
// there is no day or the calendar has no interval for it.
void addDayCondition(std::optional<double> day, std::string_view column, std::vector<std::string>& conditions,
                     std::vector<std::string>& values) {
    if (!day) return;
    const auto interval = Calendar().dayInterval(*day);
    if (!interval) return;
    const std::string c(column);
    conditions.push_back(c + " >= ? AND " + c + " < ?");
    values.push_back(decimalText(interval->start));
    values.push_back(decimalText(interval->end));
}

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

// Lets a set of names be searched with a view of a column's text, without a copy.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

}  // namespace

std::string HistoryStore::titleAndLinkColumns(std::string_view prefix) const {
    if (schemaVersion_ < 3) return "'' AS title, '' AS link";
    const std::string p(prefix);
    return p + "title, " + p + "link";
}

std::vector<Memory> HistoryStore::readMemories(Statement& statement) {
    std::vector<Memory> memories;
    while (statement.step()) {
        memories.push_back(Memory{statement.text(0), statement.real(1), statement.text(2), statement.text(3),
                                  statement.text(4), statement.text(5), statement.integer(6), statement.text(7),
                                  statement.text(8)});
    }
    return memories;
}

std::vector<Memory> HistoryStore::fetch(const std::string& query, std::optional<double> day,
                                        const std::optional<std::string>& app, int limit, bool withText) {
    std::vector<std::string> conditions;
    std::vector<std::string> values;
    if (!addWordCondition(query, conditions, values)) return {};
    addDayCondition(day, "timestamp", conditions, values);
    if (app) {
        conditions.push_back("app_name = ?");
        values.push_back(*app);
    }

    std::lock_guard lock(mutex_);
    std::string sql = "SELECT id, timestamp, app_name, bundle_id, ";
    sql += withText ? "text" : "'' AS text";
    sql += ", filename, bytes, " + titleAndLinkColumns() + " FROM memories";
    if (!conditions.empty()) sql += " WHERE " + joined(conditions, " AND ");
    sql += " ORDER BY timestamp DESC, rowid DESC LIMIT " + std::to_string(std::clamp(limit, 1, maxListed));

    auto prepared = statement(sql);
    bind(values, prepared);
    return readMemories(prepared);
}

std::vector<Memory> HistoryStore::candidates(const std::string& question, std::optional<double> day,
                                             const std::optional<std::string>& app, int limit) {
    const auto expression = questionExpression(question);
    if (!expression) return {};
    std::vector<std::string> conditions{"s.rowid = m.rowid"};
    std::vector<std::string> values{*expression};
    addDayCondition(day, "m.timestamp", conditions, values);
    if (app) {
        conditions.push_back("m.app_name = ?");
        values.push_back(*app);
    }

    std::lock_guard lock(mutex_);
    // Title hits weigh eight times, page addresses four; the id column never counts.
    const char* weights = schemaVersion_ < 3 ? "0.0, 1.0, 1.0" : "0.0, 1.0, 8.0, 4.0, 1.0";
    const std::string sql = "SELECT m.id, m.timestamp, m.app_name, m.bundle_id, m.text, m.filename, m.bytes, " +
                            titleAndLinkColumns("m.") +
                            "\nFROM memories m,"
                            "\n     (SELECT rowid, bm25(memory_search, " +
                            weights +
                            ") AS rank"
                            "\n        FROM memory_search WHERE memory_search MATCH ?) s"
                            "\nWHERE " +
                            joined(conditions, " AND ") + "\nORDER BY s.rank LIMIT " +
                            std::to_string(std::clamp(limit, 1, maxCandidates));

    auto prepared = statement(sql);
    bind(values, prepared);
    return readMemories(prepared);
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
    std::vector<std::string> conditions;
    std::vector<std::string> values;
    if (!addWordCondition(query, conditions, values)) return {};
    if (app) {
        conditions.push_back("app_name = ?");
        values.push_back(*app);
    }

    std::lock_guard lock(mutex_);
    std::string sql = "SELECT timestamp FROM memories";
    if (!conditions.empty()) sql += " WHERE " + joined(conditions, " AND ");
    sql += " ORDER BY timestamp";
    auto prepared = statement(sql);
    bind(values, prepared);

    std::map<double, std::int64_t> counts;
    DayFinder days;
    auto last = counts.end();
    while (prepared.step()) {
        const double start = days.start(prepared.real(0));
        if (last == counts.end() || last->first != start) last = counts.try_emplace(start, 0).first;
        ++last->second;
    }
    return counts;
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
