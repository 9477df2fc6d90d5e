// Damage: the check of the full-text index at opening and beside the store's operations,
// SQLite's check of the whole database and the parts its lines name, and what the store
// refuses once damage is known.
#include "core/store/history_store.h"

#include "core/store/store_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <system_error>
#include <thread>

namespace quillory {

namespace {

// FTS5 keeps the index in these tables; a search reads them all. The first two stay small in
// a large library (its configuration, and a row per leaf of the other two): opening reads them.
constexpr const char* smallIndexTables[] = {"memory_search_config", "memory_search_idx"};
constexpr const char* largeIndexTables[] = {"memory_search_docsize", "memory_search_data"};
constexpr const char* indexPart = "memory_search";
constexpr const char* tableListPart = "sqlite_schema";
constexpr const char* headerPart = "header";
constexpr const char* endPart = "end";
constexpr const char* elsewherePart = "history.sqlite";

// The rows of a statement's first column, and whether it ran to its end: SQLite's checks end
// with a failure after the lines they could still write.
struct Lines {
    std::vector<std::string> rows;
    int failure = SQLITE_OK;
    std::string message;
};

Lines linesOf(sqlite3* db, const std::string& sql) {
    Lines lines;
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &handle, nullptr) != SQLITE_OK) {
        sqlite3_finalize(handle);
        lines.failure = sqlite3_extended_errcode(db);
        lines.message = sqlite3_errmsg(db);
        return lines;
    }
    Statement statement(handle);
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(handle)) == SQLITE_ROW) {
        // One row may hold several lines, the first naming the database checked.
        std::string row = statement.text(0);
        for (std::size_t start = 0; start <= row.size();) {
            const std::size_t end = std::min(row.find('\n', start), row.size());
            const std::string line = row.substr(start, end - start);
            if (!line.empty() && !line.starts_with("*** in database")) lines.rows.push_back(line);
            start = end + 1;
        }
    }
    if (result != SQLITE_DONE) {
        lines.failure = sqlite3_extended_errcode(db);
        lines.message = sqlite3_errmsg(db);
    }
    return lines;
}

// The part one table or index is: an index SQLite made itself is its table's, the full-text
// index's own tables are the index.
std::string partOf(const std::string& name, const std::map<std::string, std::string>& ownIndexes) {
    const auto own = ownIndexes.find(name);
    const std::string& table = own != ownIndexes.end() ? own->second : name;
    return table.starts_with(indexPart) ? std::string(indexPart) : table;
}

// The part a line of SQLite's check names: a tree by the page it starts at, an index or a
// table by its name; anything else (a free page, the list of free pages, a page no tree
// holds) lies in no table.
std::string partOfLine(const std::string& line, const std::map<std::int64_t, std::string>& roots,
                       const std::map<std::string, std::string>& ownIndexes) {
    static const std::regex tree(R"(^Tree (\d+) page)");
    static const std::regex fullText(R"(FTS5 table \w+\.(\w+))");
    static const std::regex index(R"(\bindex (\w+)$)");
    static const std::regex column(R"(\b(?:value|failed) in (\w+))");
    std::smatch match;
    if (std::regex_search(line, match, tree)) {
        const auto found = roots.find(std::stoll(match[1].str()));
        return found != roots.end() ? partOf(found->second, ownIndexes) : elsewherePart;
    }
    for (const std::regex* named : {&fullText, &index, &column}) {
        if (std::regex_search(line, match, *named)) return partOf(match[1].str(), ownIndexes);
    }
    return elsewherePart;
}

void addPart(std::vector<std::string>& parts, const std::string& part) {
    if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
}

// What SQLite's check of one table alone (with its indexes) finds.
std::vector<std::string> checkedTable(sqlite3* db, const std::string& table,
                                      const std::map<std::int64_t, std::string>& roots,
                                      const std::map<std::string, std::string>& ownIndexes) {
    // The name comes from the database's own list of tables, quoted as an SQL identifier.
    std::string quoted = "\"";
    for (const char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';
    const Lines lines = linesOf(db, "PRAGMA quick_check(" + quoted + ")");
    std::vector<std::string> parts;
    for (const auto& line : lines.rows) {
        if (line != "ok") addPart(parts, partOfLine(line, roots, ownIndexes));
    }
    if (parts.empty() && StoreError::isDamageCode(lines.failure)) addPart(parts, partOf(table, ownIndexes));
    return parts;
}

// Whether the database file is shorter than the pages its header counts: its end was cut off.
// The count holds only where the header says it is current (its change counter repeated).
bool endIsCutOff(sqlite3* db) {
    const char* name = sqlite3_db_filename(db, "main");
    if (!name || !*name) return false;
    const int file = ::open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return false;
    unsigned char header[100];
    struct stat info {};
    const bool read = ::pread(file, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                      ::fstat(file, &info) == 0;
    ::close(file);
    if (!read) return false;
    const auto number = [&header](int at) {
        return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
               std::uint32_t(header[at + 2]) << 8 | std::uint32_t(header[at + 3]);
    };
    const std::uint32_t pageSize = header[16] == 0 && header[17] == 1 ? 65536 : (header[16] << 8 | header[17]);
    const std::uint32_t pages = number(28);
    return number(24) == number(92) && pages > 0 &&
           std::uint64_t(pages) * pageSize > static_cast<std::uint64_t>(info.st_size);
}

// Whether one table (with its indexes) reads sound page by page. A failure that is no damage (a
// busy database, a check asked to stop) says nothing either way, and counts as sound.
bool readsSound(sqlite3* db, const std::string& table) {
    const Lines lines = linesOf(db, "PRAGMA quick_check(" + table + ")");
    const bool sound = lines.rows == std::vector<std::string>{"ok"} && lines.failure == SQLITE_OK;
    return sound || !(lines.failure == SQLITE_OK || StoreError::isDamageCode(lines.failure));
}

// The tables of the full-text index read page by page: {"memory_search"} when one is damaged.
std::vector<std::string> checkedIndexTables(sqlite3* db, const std::vector<const char*>& tables) {
    for (const char* table : tables) {
        if (!readsSound(db, table)) return {indexPart};
    }
    return {};
}

// The list of screenshots and its indexes read page by page: {"memories"} when damaged.
std::vector<std::string> checkedListOfScreenshots(sqlite3* db) {
    if (!readsSound(db, "memories")) return {"memories"};
    return {};
}

// Whether checks started now wait before reading (HistoryStore::holdChecks).
struct CheckGate {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool held = false;
};
CheckGate& checkGate() {
    static CheckGate gate;
    return gate;
}

}  // namespace

// Reads on a connection of its own, so that neither the store's lock nor its connection is
// held for the seconds the reading takes in a large library: searches go on meanwhile.
class HistoryStore::Check {
public:
    // What the check found, and whether it made the account of the whole database.
    using Found = std::function<void(const std::vector<std::string>& parts, bool accounted)>;

    Check(std::filesystem::path database, bool damageKnown, Found found)
        : thread_([this, database = std::move(database), damageKnown, found = std::move(found)](std::stop_token stop) {
              run(stop, database, damageKnown, found);
          }) {}
    // The thread is asked to stop (its reading gives up at its next few pages) and joined.
    ~Check() = default;
    Check(const Check&) = delete;
    Check& operator=(const Check&) = delete;

    void wait(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, stop, [this] { return done_; });
    }

    // What the check found once it has ended; none before, or when it was stopped or could
    // not read the database.
    struct Findings {
        std::vector<std::string> parts;
        bool accounted = false;
    };
    std::optional<Findings> findings() {
        std::lock_guard lock(mutex_);
        return findings_;
    }

private:
    void run(std::stop_token stop, const std::filesystem::path& database, bool damageKnown, const Found& found) {
        {
            CheckGate& gate = checkGate();
            std::unique_lock lock(gate.mutex);
            gate.changed.wait(lock, stop, [&gate] { return !gate.held; });
        }
        std::optional<Findings> findings;
        sqlite3* db = nullptr;
        if (!stop.stop_requested() &&
            sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                            nullptr) == SQLITE_OK) {
            // Up to a second, as the store's own reading connection waits while the application
            // recovers or checkpoints the log; not once the store closes.
            sqlite3_busy_handler(
                db,
                [](void* asked, int tries) {
                    if (static_cast<std::stop_token*>(asked)->stop_requested() || tries >= 100) return 0;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    return 1;
                },
                &stop);
            // SQLite's checks ask this every few pages, and give up when told to.
            sqlite3_progress_handler(
                db, 100, [](void* asked) { return static_cast<std::stop_token*>(asked)->stop_requested() ? 1 : 0; },
                &stop);
            std::vector<std::string> parts;
            if (!damageKnown) {
                parts = checkedIndexTables(db, {std::begin(largeIndexTables), std::end(largeIndexTables)});
                // The list of screenshots (with its indexes) too: a search of a word on no
                // screenshot reads none of it, and must not answer that nothing matches from
                // a damaged one.
                if (parts.empty() && !stop.stop_requested()) parts = checkedListOfScreenshots(db);
            }
            const bool accounted = damageKnown || !parts.empty();
            if (accounted) {
                for (const auto& part : damagedPartsOf(db)) addPart(parts, part);
            }
            sqlite3_close_v2(db);
            if (!stop.stop_requested()) findings = Findings{parts, accounted};
        } else {
            sqlite3_close_v2(db);
        }
        // Kept, and the check told ended, before the store hears of it: a search that waits for
        // the check reads it while it holds the store.
        {
            std::lock_guard lock(mutex_);
            findings_ = findings;
            done_ = true;
        }
        ended_.notify_all();
        if (findings) found(findings->parts, findings->accounted);
    }

    std::mutex mutex_;
    std::condition_variable_any ended_;
    bool done_ = false;
    std::optional<Findings> findings_;
    // Last: it starts once the rest is made, and is stopped and joined first.
    std::jthread thread_;
};

void HistoryStore::startCheck(const std::filesystem::path& database) {
    // Below version 3 there is no index of this kind (quillory-mcp reads such libraries).
    const bool damageKnown = !damage_.empty();
    if (schemaVersion_ < 3 && !damageKnown) return;
    try {
        check_ = std::make_shared<Check>(database, damageKnown,
                                         [this](const std::vector<std::string>& parts, bool accounted) {
                                             std::lock_guard lock(mutex_);
                                             noteDamage(parts);
                                             checked_ = checked_ || (accounted && !damage_.empty());
                                         });
    } catch (const std::system_error&) {
        // No thread to be had: the library opens all the same, and a search that meets damage
        // still fails with its sentence.
    }
}

void HistoryStore::holdChecks(bool held) {
    CheckGate& gate = checkGate();
    {
        std::lock_guard lock(gate.mutex);
        gate.held = held;
    }
    gate.changed.notify_all();
}

std::string HistoryStore::partName(std::string_view part) {
    if (part == "memories") return "the list of screenshots";
    if (part == "memories_time") return "the time index";
    if (part == "memories_app") return "the application index";
    if (part == "memory_slots") return "the totals";
    if (part == indexPart) return "the search index";
    if (part == "embeddings") return "the search by meaning";
    if (part == tableListPart) return "the database's table of contents";
    if (part == headerPart) return "the database header";
    if (part == endPart) return "the end of the file";
    return "a part of the history";
}

std::string HistoryStore::damageMessage(const std::vector<std::string>& parts) {
    std::vector<std::string> names;
    for (const auto& part : parts) addPart(names, partName(part));
    if (names.empty()) return "The history database is damaged.";
    return "The history database is damaged (" + joined(names, ", ") + ").";
}

std::vector<std::string> HistoryStore::damagedParts() {
    if (check_) check_->wait({});
    std::lock_guard lock(mutex_);
    takeCheck();
    account(false);
    return damage_;
}

void HistoryStore::takeCheck() {
    if (!check_) return;
    if (const auto findings = check_->findings()) {
        noteDamage(findings->parts);
        checked_ = checked_ || (findings->accounted && !damage_.empty());
    }
}

void HistoryStore::confirmNothingFound() {
    // The caller holds mutex_; the check keeps what it found without it.
    if (check_) check_->wait({});
    takeCheck();
    refuseSearchingIfDamaged();
}

void HistoryStore::account(bool met) {
    if (checked_) return;
    std::vector<std::string> parts = damagedPartsOf(db_);
    for (const auto& part : damage_) addPart(parts, part);
    if (met && parts.empty()) parts.push_back(indexPart);
    noteDamage(parts);
    checked_ = !parts.empty();
}

std::vector<std::string> HistoryStore::waitForCheck(std::stop_token stop) {
    if (check_) check_->wait(stop);
    std::lock_guard lock(mutex_);
    takeCheck();
    return damage_;
}

std::vector<std::string> HistoryStore::damageFound() {
    std::lock_guard lock(mutex_);
    return damage_;
}

std::string HistoryStore::damageMessage() { return damageMessage(damagedParts()); }

void HistoryStore::noteDamage(const std::vector<std::string>& parts) {
    if (parts.empty()) return;
    if (damage_.empty()) {
        // Writing on into a damaged file could only lose more of it.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(db_, "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
    }
    for (const auto& part : parts) addPart(damage_, part);
}

void HistoryStore::refuseWritingIfDamaged() const {
    if (!damage_.empty()) {
        throw StoreError("The history database is damaged, so nothing more is written into it.", SQLITE_CORRUPT);
    }
}

void HistoryStore::refuseSearchingIfDamaged() const {
    if (!damage_.empty()) throw StoreError(damageMessage(damage_), SQLITE_CORRUPT);
}

std::vector<std::string> HistoryStore::checkedIndex() {
    // Below version 3 there is no index of this kind (quillory-mcp reads such libraries).
    if (schemaVersion_ < 3) return {};
    if (auto parts = checkedIndexTables(db_, {std::begin(smallIndexTables), std::end(smallIndexTables)});
        !parts.empty()) {
        return parts;
    }
    // The configuration and the index's structure are read, and a word looked up.
    const Lines probe = linesOf(db_, "SELECT rowid FROM memory_search WHERE memory_search MATCH 'quillory' LIMIT 1");
    if (StoreError(probe.message, probe.failure).isDamage()) return {indexPart};
    return {};
}

std::vector<std::string> HistoryStore::damagedPartsOf(sqlite3* db) {
    // The check names a table by the page its tree starts at, an index by its name.
    std::map<std::int64_t, std::string> roots;
    std::map<std::string, std::string> ownIndexes;
    std::vector<std::string> tables;
    {
        sqlite3_stmt* handle = nullptr;
        const char* sql = "SELECT rootpage, name, tbl_name, sql IS NULL, type FROM sqlite_schema WHERE rootpage > 0";
        int result = sqlite3_prepare_v2(db, sql, -1, &handle, nullptr);
        Statement objects(handle);
        while (handle && (result = sqlite3_step(handle)) == SQLITE_ROW) {
            const std::string name = objects.text(1);
            roots[objects.integer(0)] = name;
            if (objects.integer(3) != 0) ownIndexes[name] = objects.text(2);
            if (objects.text(4) == "table") tables.push_back(name);
        }
        // The list of tables cannot be read: the header is no database's, the file lost its
        // end (SQLite then reads none of it), or the list is damaged; or (a busy database)
        // nothing is found.
        if (result != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(db);
            if ((code & 0xff) == SQLITE_NOTADB) return {headerPart};
            if (!StoreError::isDamageCode(code)) return {};
            return {endIsCutOff(db) ? endPart : tableListPart};
        }
    }

    std::vector<std::string> parts;
    const Lines lines = linesOf(db, "PRAGMA quick_check(100)");
    if (lines.rows.empty() && lines.failure != SQLITE_OK) {
        // SQLite's check opens every virtual table first: an index whose configuration cannot
        // be read stops it before its first line. That index is damaged; each table is then
        // checked on its own for the rest. A check that could not run for another reason (a
        // busy database) finds nothing.
        static const std::regex unopened(R"(^vtable constructor failed: (\w+))");
        std::smatch match;
        if (!std::regex_search(lines.message, match, unopened)) {
            return StoreError::isDamageCode(lines.failure) ? std::vector<std::string>{elsewherePart}
                                                           : std::vector<std::string>{};
        }
        addPart(parts, partOf(match[1].str(), ownIndexes));
        for (const auto& table : tables) {
            for (const auto& part : checkedTable(db, table, roots, ownIndexes)) addPart(parts, part);
        }
        return parts;
    }
    for (const auto& line : lines.rows) {
        if (line != "ok") addPart(parts, partOfLine(line, roots, ownIndexes));
    }
    return parts;
}

}  // namespace quillory
