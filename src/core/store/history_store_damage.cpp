// Damage: the check of the full-text index at opening, SQLite's check of the whole database
// and the parts its lines name, and what the store refuses once damage is known.
#include "core/store/history_store.h"

#include "core/store/store_error.h"

#include <algorithm>
#include <map>
#include <regex>

namespace quillory {

namespace {

// FTS5 keeps the index in these tables; a search reads them all. The first two stay small in
// a large library (its configuration, and a row per leaf of the other two): opening reads them.
constexpr const char* smallIndexTables[] = {"memory_search_config", "memory_search_idx"};
constexpr const char* largeIndexTables[] = {"memory_search_docsize", "memory_search_data"};
constexpr const char* indexPart = "memory_search";
constexpr const char* tableListPart = "sqlite_schema";
constexpr const char* headerPart = "header";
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

}  // namespace

std::string HistoryStore::partName(std::string_view part) {
    if (part == "memories") return "the list of screenshots";
    if (part == "memories_time") return "the time index";
    if (part == "memories_app") return "the application index";
    if (part == "memory_slots") return "the totals";
    if (part == indexPart) return "the search index";
    if (part == "embeddings") return "the search by meaning";
    if (part == tableListPart) return "the database's table of contents";
    if (part == headerPart) return "the database header";
    return "a part of the history";
}

std::string HistoryStore::damageMessage(const std::vector<std::string>& parts) {
    std::vector<std::string> names;
    for (const auto& part : parts) addPart(names, partName(part));
    if (names.empty()) return "The history database is damaged.";
    return "The history database is damaged (" + joined(names, ", ") + ").";
}

std::vector<std::string> HistoryStore::damagedParts() {
    std::lock_guard lock(mutex_);
    if (!checked_) {
        std::vector<std::string> parts = checkedParts();
        for (const auto& part : damage_) addPart(parts, part);
        noteDamage(parts);
        checked_ = !parts.empty();
    }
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
    if (std::find(damage_.begin(), damage_.end(), indexPart) != damage_.end()) {
        throw StoreError(damageMessage(damage_), SQLITE_CORRUPT);
    }
}

std::vector<std::string> HistoryStore::checkIndex() {
    std::lock_guard lock(mutex_);
    checkIndexOnce();
    return damage_;
}

void HistoryStore::checkIndexOnce() {
    if (indexChecked_) return;
    noteDamage(checkedIndex(true));
    indexChecked_ = true;
}

std::vector<std::string> HistoryStore::checkedIndex(bool allPages) {
    // Below version 3 there is no index of this kind (quillory-mcp reads such libraries).
    if (schemaVersion_ < 3) return {};
    std::vector<const char*> tables(std::begin(smallIndexTables), std::end(smallIndexTables));
    if (allPages) tables.insert(tables.end(), std::begin(largeIndexTables), std::end(largeIndexTables));
    for (const char* table : tables) {
        const Lines lines = linesOf(db_, std::string("PRAGMA quick_check(") + table + ")");
        const bool sound = lines.rows == std::vector<std::string>{"ok"} && lines.failure == SQLITE_OK;
        // A failure that is no damage (a busy database) says nothing either way.
        if (!sound && (lines.failure == SQLITE_OK || StoreError::isDamageCode(lines.failure))) return {indexPart};
    }
    // The configuration and the index's structure are read, and a word looked up.
    const Lines probe = linesOf(db_, "SELECT rowid FROM memory_search WHERE memory_search MATCH 'quillory' LIMIT 1");
    if (StoreError(probe.message, probe.failure).isDamage()) return {indexPart};
    return {};
}

std::vector<std::string> HistoryStore::checkedParts() {
    // The check names a table by the page its tree starts at, an index by its name.
    std::map<std::int64_t, std::string> roots;
    std::map<std::string, std::string> ownIndexes;
    std::vector<std::string> tables;
    {
        sqlite3_stmt* handle = nullptr;
        const char* sql = "SELECT rootpage, name, tbl_name, sql IS NULL, type FROM sqlite_schema WHERE rootpage > 0";
        int result = sqlite3_prepare_v2(db_, sql, -1, &handle, nullptr);
        Statement objects(handle);
        while (handle && (result = sqlite3_step(handle)) == SQLITE_ROW) {
            const std::string name = objects.text(1);
            roots[objects.integer(0)] = name;
            if (objects.integer(3) != 0) ownIndexes[name] = objects.text(2);
            if (objects.text(4) == "table") tables.push_back(name);
        }
        // The list of tables cannot be read: the header is no database's, or the list is
        // damaged, or (a busy database) nothing is found.
        if (result != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(db_);
            if ((code & 0xff) == SQLITE_NOTADB) return {headerPart};
            return StoreError::isDamageCode(code) ? std::vector<std::string>{tableListPart}
                                                  : std::vector<std::string>{};
        }
    }

    std::vector<std::string> parts;
    const Lines lines = linesOf(db_, "PRAGMA quick_check(100)");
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
            for (const auto& part : checkedTable(db_, table, roots, ownIndexes)) addPart(parts, part);
        }
        return parts;
    }
    for (const auto& line : lines.rows) {
        if (line != "ok") addPart(parts, partOfLine(line, roots, ownIndexes));
    }
    return parts;
}

}  // namespace quillory
