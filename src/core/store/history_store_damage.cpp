// Damage: the check of the full-text index at opening and beside the store's operations,
// SQLite's check of the whole database and the parts its lines name, and what the store
// refuses once damage is known.
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"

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
// Read first by the check beside the store: the small tables (a few milliseconds even in a
// large library: a search that finds something waits for them), then what a search reads (the
// index's large tables, the list of screenshots), then the rest, the search by meaning among it.
constexpr const char* smallTables[] = {"memory_slots", "memory_search_config", "memory_search_idx"};
constexpr const char* largeTables[] = {"memory_search_docsize", "memory_search_data", "memories"};
// Up to this many pages (32 MB, some 25,000 screenshots) the whole database is read in about the
// time of a search, and every table counts as small.
constexpr std::int64_t smallDatabasePages = 8192;
constexpr const char* indexPart = "memory_search";
constexpr const char* tableListPart = "sqlite_schema";
constexpr const char* headerPart = "header";
constexpr const char* endPart = "end";
constexpr const char* elsewherePart = "history.sqlite";
// The pause after a check that could not read the database, doubled after each one up to the
// longest: a database another program holds for a while, or a disk that fails to read, is read
// again soon, but not over and over.
constexpr std::chrono::seconds firstPause{1};
constexpr std::chrono::seconds longestPause{300};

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

// What a reading of the database found: the damaged parts, or, where it could not read (a
// database another program holds, a read the disk failed, no memory), SQLite's failure; then
// whether the parts it read are sound is not known.
struct Reading {
    std::vector<std::string> parts;
    int failure = SQLITE_OK;
    std::string message;

    bool couldNotRead() const { return failure != SQLITE_OK; }
    static Reading found(std::vector<std::string> parts) { return {std::move(parts), SQLITE_OK, {}}; }
    static Reading failed(int code, std::string message) { return {{}, code, std::move(message)}; }
};

// The database's tables and indexes, as its list of tables names them.
struct Schema {
    // The table or index whose tree starts at a page: SQLite's check names trees so.
    std::map<std::int64_t, std::string> roots;
    // The table of each index; `own` for the indexes SQLite made itself.
    std::map<std::string, std::string> tableOf;
    std::map<std::string, std::string> own;
    std::vector<std::string> tables;
};

// Reads the list of tables; SQLite's failure when it cannot.
std::optional<Schema> schemaOf(sqlite3* db, int& failure) {
    Schema schema;
    sqlite3_stmt* handle = nullptr;
    const char* sql = "SELECT rootpage, name, tbl_name, sql IS NULL, type FROM sqlite_schema WHERE rootpage > 0";
    int result = sqlite3_prepare_v2(db, sql, -1, &handle, nullptr);
    Statement objects(handle);
    while (handle && (result = sqlite3_step(handle)) == SQLITE_ROW) {
        const std::string name = objects.text(1);
        schema.roots[objects.integer(0)] = name;
        if (objects.text(4) == "table") {
            schema.tables.push_back(name);
            continue;
        }
        schema.tableOf[name] = objects.text(2);
        if (objects.integer(3) != 0) schema.own[name] = objects.text(2);
    }
    if (result != SQLITE_DONE) {
        failure = sqlite3_extended_errcode(db);
        return std::nullopt;
    }
    return schema;
}

// The part one table or index is: an index SQLite made itself is its table's, the full-text
// index's own tables are the index.
std::string partOf(const std::string& name, const Schema& schema) {
    const auto own = schema.own.find(name);
    const std::string& table = own != schema.own.end() ? own->second : name;
    return table.starts_with(indexPart) ? std::string(indexPart) : table;
}

// The part a line of SQLite's check names: a tree by the page it starts at, an index or a
// table by its name; anything else (a free page, the list of free pages, a page no tree
// holds) lies in no table.
std::string partOfLine(const std::string& line, const Schema& schema) {
    static const std::regex tree(R"(^Tree (\d+) page)");
    static const std::regex fullText(R"(FTS5 table \w+\.(\w+))");
    static const std::regex index(R"(\bindex (\w+)$)");
    static const std::regex column(R"(\b(?:value|failed) in (\w+))");
    std::smatch match;
    if (std::regex_search(line, match, tree)) {
        const auto found = schema.roots.find(std::stoll(match[1].str()));
        return found != schema.roots.end() ? partOf(found->second, schema) : elsewherePart;
    }
    for (const std::regex* named : {&fullText, &index, &column}) {
        if (std::regex_search(line, match, *named)) return partOf(match[1].str(), schema);
    }
    return elsewherePart;
}

void addPart(std::vector<std::string>& parts, const std::string& part) {
    if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
}

// The parts the lines of SQLite's check name. An index whose entries no longer add up to its
// table's rows is damaged only where its table reads sound: a table with damaged pages loses
// rows, and its indexes, sound themselves, then count more. Likewise a page no tree reaches
// lies in no table only where no tree is damaged: the pages below a damaged one are no longer
// reached.
std::vector<std::string> partsOfLines(const std::vector<std::string>& lines, const Schema& schema) {
    static const std::regex entries(R"(^wrong # of entries in index (\w+)$)");
    static const std::regex unreached(R"(^Page \d+: never used$)");
    std::vector<std::string> parts;
    std::vector<std::string> miscounted;
    bool pagesUnreached = false;
    for (const auto& line : lines) {
        if (line == "ok") continue;
        std::smatch match;
        if (std::regex_search(line, match, entries)) {
            miscounted.push_back(match[1].str());
        } else if (std::regex_search(line, unreached)) {
            pagesUnreached = true;
        } else {
            addPart(parts, partOfLine(line, schema));
        }
    }
    for (const auto& index : miscounted) {
        const auto table = schema.tableOf.find(index);
        if (table != schema.tableOf.end() && std::find(parts.begin(), parts.end(), table->second) != parts.end()) {
            continue;
        }
        addPart(parts, partOf(index, schema));
    }
    if (pagesUnreached && parts.empty()) parts.push_back(elsewherePart);
    return parts;
}

// SQLite's check of one table alone, with its indexes, page by page.
Reading checkedTable(sqlite3* db, const std::string& table, const Schema& schema) {
    // The name comes from the database's own list of tables, quoted as an SQL identifier.
    std::string quoted = "\"";
    for (const char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';
    const Lines lines = linesOf(db, "PRAGMA quick_check(" + quoted + ")");
    Reading reading = Reading::found(partsOfLines(lines.rows, schema));
    if (!reading.parts.empty() || lines.failure == SQLITE_OK) return reading;
    if (StoreError::isDamageCode(lines.failure)) return Reading::found({partOf(table, schema)});
    return Reading::failed(lines.failure, lines.message);
}

// Whether the database file is shorter than the pages its header counts: its end was cut off.
// The count holds only where the header says it is current (its change counter repeated).
// Read through the connection's own file, so that it is the file SQLite reads.
bool endIsCutOff(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods) {
        return false;
    }
    unsigned char header[100];
    sqlite3_int64 size = 0;
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK ||
        file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        return false;
    }
    const auto number = [&header](int at) {
        return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
               std::uint32_t(header[at + 2]) << 8 | std::uint32_t(header[at + 3]);
    };
    const std::uint32_t pageSize = header[16] == 0 && header[17] == 1 ? 65536 : (header[16] << 8 | header[17]);
    const std::uint32_t pages = number(28);
    return number(24) == number(92) && pages > 0 && std::uint64_t(pages) * pageSize > std::uint64_t(size);
}

// The account of the whole database (HistoryStore::damagedPartsOf), or why it could not be made.
Reading accountOf(sqlite3* db) {
    // SQLite reads the pages past the end as empty: every tree holding one would be named.
    if (endIsCutOff(db)) return Reading::found({endPart});
    int failure = SQLITE_OK;
    const auto schema = schemaOf(db, failure);
    if (!schema) {
        // The header is no database's, or the list of tables is damaged.
        if ((failure & 0xff) == SQLITE_NOTADB) return Reading::found({headerPart});
        if (StoreError::isDamageCode(failure)) return Reading::found({tableListPart});
        return Reading::failed(failure, sqlite3_errmsg(db));
    }
    const Lines lines = linesOf(db, "PRAGMA quick_check(100)");
    if (lines.rows.empty() && lines.failure != SQLITE_OK) {
        // SQLite's check opens every virtual table first: an index whose configuration cannot
        // be read stops it before its first line. That index is damaged; each table is then
        // checked on its own for the rest.
        static const std::regex unopened(R"(^vtable constructor failed: (\w+))");
        std::smatch match;
        if (!std::regex_search(lines.message, match, unopened)) {
            if (StoreError::isDamageCode(lines.failure)) return Reading::found({elsewherePart});
            return Reading::failed(lines.failure, lines.message);
        }
        Reading reading = Reading::found({partOf(match[1].str(), *schema)});
        for (const auto& table : schema->tables) {
            for (const auto& part : checkedTable(db, table, *schema).parts) addPart(reading.parts, part);
        }
        return reading;
    }
    return Reading::found(partsOfLines(lines.rows, *schema));
}

// Whether the full-text index names as many screenshots as the list of screenshots holds, both
// counted in one reading: an entry that outlived its row, or a row never indexed, is an index
// out of step with the list.
Reading indexKeepsStep(sqlite3* db) {
    const Lines counts = linesOf(db, "SELECT (SELECT count(*) FROM memory_search_docsize) = "
                                     "(SELECT count(*) FROM memories)");
    if (counts.failure != SQLITE_OK) {
        // Each table has been read sound just before: a failure now is no damage found.
        return Reading::failed(counts.failure, counts.message);
    }
    return counts.rows == std::vector<std::string>{"1"} ? Reading{} : Reading::found({indexPart});
}

// Whether checks started now wait before reading (HistoryStore::holdChecks).
struct CheckGate {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool held = false;
    bool whileReading = false;
    // Checks held now with a read of the database open.
    int reading = 0;
};
CheckGate& checkGate() {
    static CheckGate gate;
    return gate;
}

}  // namespace

// Reads on a connection of its own, so that neither the store's lock nor its connection is
// held for the seconds the reading takes in a large library: searches and saves go on
// meanwhile. Its result is one of three: the database is sound, it is damaged, or not yet
// known, where a reading could not read it; it is then read again, after a pause that a wait
// for it cuts short.
class HistoryStore::Check {
public:
    struct Findings {
        std::vector<std::string> parts;
        // Whether the parts are the account of the whole database.
        bool accounted = false;
    };
    // What the check found, told once it has ended.
    using Found = std::function<void(const Findings&)>;
    // Told each time the check has let go of the database, between its readings.
    using LetGo = std::function<void()>;

    Check(std::filesystem::path database, bool damageKnown, Found found, LetGo letGo)
        : thread_([this, database = std::move(database), damageKnown, found = std::move(found),
                   letGo = std::move(letGo)](std::stop_token stop) { run(stop, database, damageKnown, found, letGo); }) {}
    // The thread is asked to stop (its reading gives up at its next few pages) and joined.
    ~Check() = default;
    Check(const Check&) = delete;
    Check& operator=(const Check&) = delete;

    // What a wait for the check comes to: the findings once it has ended, else why the last
    // reading could not read the database (none when the wait was stopped first).
    struct Outcome {
        std::optional<Findings> findings;
        std::optional<StoreError> failure;
    };
    // Waits until the check has ended, or until a reading of it could not read the database
    // (the reading under way, or else the next one, begun at once), or `stop` is asked.
    Outcome wait(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        ++waiting_;
        const int seen = failures_;
        if (!findings_ && !ended_) {
            wanted_ = true;
            changed_.notify_all();
        }
        changed_.wait(lock, stop, [&] { return findings_ || ended_ || failures_ > seen; });
        --waiting_;
        if (findings_) return {findings_, std::nullopt};
        return {std::nullopt, failures_ > seen ? failure_ : std::nullopt};
    }
    // Waits until the check's first reading has read the small tables, or found damage, or could
    // not read the database, or until `stop` is asked.
    void waitForSmallTables(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, stop, [&] { return smallRead_ || ended_; });
    }
    // Whether the small tables have been read (waitForSmallTables() would not wait).
    bool smallTablesRead() {
        std::lock_guard lock(mutex_);
        return smallRead_ || ended_;
    }
    // The damage the check has found so far, before its account of the whole database.
    std::vector<std::string> damageSoFar() {
        std::lock_guard lock(mutex_);
        return soFar_;
    }

    // What the check found once it has ended; none before.
    std::optional<Findings> findings() {
        std::lock_guard lock(mutex_);
        return findings_;
    }
    bool awaited() {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }

private:
    void run(std::stop_token stop, const std::filesystem::path& database, bool damageKnown, const Found& found,
             const LetGo& letGo) {
        auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(firstPause);
        bool first = true;
        while (!stop.stop_requested()) {
            Attempt attempt = read(stop, database, damageKnown, letGo, first);
            first = false;
            if (stop.stop_requested()) break;
            if (attempt.findings) {
                // Kept, and the check told ended, before the store hears of it: a search that
                // waits for the check reads it while it holds the store.
                {
                    std::lock_guard lock(mutex_);
                    findings_ = attempt.findings;
                    ended_ = true;
                }
                changed_.notify_all();
                found(*attempt.findings);
                return;
            }
            std::unique_lock lock(mutex_);
            failure_ = attempt.failure;
            ++failures_;
            changed_.notify_all();
            changed_.wait_for(lock, stop, pause, [this] { return wanted_; });
            wanted_ = false;
            pause = std::min<std::chrono::milliseconds>(pause * 2, longestPause);
        }
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }

    struct Attempt {
        std::optional<Findings> findings;
        std::optional<StoreError> failure;
    };

    // One reading of the whole database: every table, page by page, and whether the full-text
    // index keeps step with the list of screenshots; where that finds damage (or it was known
    // already), the account of the whole database.
    Attempt read(std::stop_token stop, const std::filesystem::path& database, bool damageKnown, const LetGo& letGo,
                 bool first) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                            nullptr) != SQLITE_OK) {
            const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
            const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(SQLITE_NOMEM);
            sqlite3_close_v2(db);
            return {std::nullopt, StoreError(message, code)};
        }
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
        if (first) holdWhileReadingForTests(db, stop);
        const Reading reading = damageKnown ? Reading{} : readTables(db, stop, letGo, first);
        Attempt attempt;
        if (reading.couldNotRead()) {
            attempt.failure = StoreError(reading.message, reading.failure);
        } else if (!damageKnown && reading.parts.empty()) {
            attempt.findings = Findings{{}, false};
        } else {
            Findings findings{reading.parts, false};
            const Reading account = accountOf(db);
            if (letGo) letGo();
            if (!account.couldNotRead()) {
                for (const auto& part : account.parts) addPart(findings.parts, part);
                findings.accounted = true;
            }
            if (std::find(findings.parts.begin(), findings.parts.end(), endPart) != findings.parts.end()) {
                findings.parts = {endPart};
            }
            attempt.findings = std::move(findings);
        }
        sqlite3_close_v2(db);
        return attempt;
    }

    // Every table, page by page, the index's large tables and the list of screenshots first,
    // until one is damaged or cannot be read.
    Reading readTables(sqlite3* db, std::stop_token stop, const LetGo& letGo, bool first) {
        const Reading reading = readEveryTable(db, stop, letGo, first);
        {
            std::lock_guard lock(mutex_);
            smallRead_ = true;
            for (const auto& part : reading.parts) addPart(soFar_, part);
        }
        changed_.notify_all();
        return reading;
    }

    // Every table, page by page, the small ones first, then the index's large tables and the
    // list of screenshots, until one is damaged or cannot be read.
    Reading readEveryTable(sqlite3* db, std::stop_token stop, const LetGo& letGo, bool first) {
        int failure = SQLITE_OK;
        const auto schema = schemaOf(db, failure);
        if (!schema) {
            if (StoreError::isDamageCode(failure)) return accountOf(db);
            return Reading::failed(failure, sqlite3_errmsg(db));
        }
        const auto has = [&schema](const std::string& table) {
            return std::find(schema->tables.begin(), schema->tables.end(), table) != schema->tables.end();
        };
        const auto listed = [](const std::vector<std::string>& order, const std::string& table) {
            return std::find(order.begin(), order.end(), table) != order.end();
        };
        const Lines pages = linesOf(db, "PRAGMA page_count");
        const bool smallDatabase = pages.failure == SQLITE_OK && pages.rows.size() == 1 &&
                                   std::stoll(pages.rows[0]) <= smallDatabasePages;
        std::vector<std::string> order;
        for (const char* table : smallTables) {
            if (has(table)) order.emplace_back(table);
        }
        std::vector<std::string> large;
        for (const char* table : largeTables) {
            if (has(table)) large.emplace_back(table);
        }
        for (const auto& table : schema->tables) {
            if (smallDatabase && !listed(order, table) && !listed(large, table)) order.push_back(table);
        }
        const std::size_t small = order.size();
        order.insert(order.end(), large.begin(), large.end());
        for (const auto& table : schema->tables) {
            if (!listed(order, table)) order.push_back(table);
        }

        const bool indexed = has("memory_search_docsize") && has("memories");
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i == small) {
                {
                    std::lock_guard lock(mutex_);
                    smallRead_ = true;
                }
                changed_.notify_all();
                if (first) holdForTests(stop);
            }
            Reading reading = checkedTable(db, order[i], *schema);
            if (letGo) letGo();
            if (stop.stop_requested() || reading.couldNotRead() || !reading.parts.empty()) return reading;
            if (indexed && order[i] == "memories") {
                reading = indexKeepsStep(db);
                if (letGo) letGo();
                if (reading.couldNotRead() || !reading.parts.empty()) return reading;
            }
        }
        return {};
    }

    // Tests hold checks once they have read the small tables (what the store does before its
    // check has ended), or with a read of the database open.
    static void holdForTests(std::stop_token stop) {
        CheckGate& gate = checkGate();
        std::unique_lock lock(gate.mutex);
        if (gate.held && !gate.whileReading) gate.changed.wait(lock, stop, [&gate] { return !gate.held; });
    }
    static void holdWhileReadingForTests(sqlite3* db, std::stop_token stop) {
        CheckGate& gate = checkGate();
        {
            std::lock_guard lock(gate.mutex);
            if (!gate.held || !gate.whileReading) return;
        }
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr);
        {
            std::unique_lock lock(gate.mutex);
            ++gate.reading;
            gate.changed.wait(lock, stop, [&gate] { return !gate.held; });
            --gate.reading;
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<Findings> findings_;
    // The reading found the database sound or damaged, or the check was stopped.
    bool ended_ = false;
    // Readings that could not read the database, and why the last one could not.
    int failures_ = 0;
    std::optional<StoreError> failure_;
    // A wait for the check cuts the pause before the next reading short.
    bool wanted_ = false;
    // The first reading has read the small tables (or ended its reading of tables), and the
    // damage found by the readings so far.
    bool smallRead_ = false;
    std::vector<std::string> soFar_;
    int waiting_ = 0;
    // Last: it starts once the rest is made, and is stopped and joined first.
    std::jthread thread_;
};

void HistoryStore::startCheck(const std::filesystem::path& database, bool readingOnly) {
    const bool damageKnown = !damage_.empty();
    Check::LetGo letGo;
    // Only the application's store deletes, and so can owe a checkpoint.
    if (!readingOnly) {
        letGo = [this] {
            std::lock_guard lock(mutex_);
            settleCheckpoint();
        };
    }
    try {
        check_ = std::make_shared<Check>(database, damageKnown,
                                         [this](const Check::Findings& findings) {
                                             std::lock_guard lock(mutex_);
                                             noteCheck(findings.parts, findings.accounted);
                                         },
                                         std::move(letGo));
    } catch (const std::system_error&) {
        // No thread to be had: the library opens all the same, and a search that meets damage
        // still fails with its sentence.
    }
}

void HistoryStore::holdChecks(bool held, bool whileReading) {
    CheckGate& gate = checkGate();
    {
        std::lock_guard lock(gate.mutex);
        gate.held = held;
        gate.whileReading = whileReading;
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

void HistoryStore::noteCheck(const std::vector<std::string>& parts, bool accounted) {
    noteDamage(parts);
    checked_ = checked_ || (accounted && !damage_.empty());
}

void HistoryStore::takeCheck() {
    if (!check_) return;
    if (const auto findings = check_->findings()) {
        noteCheck(findings->parts, findings->accounted);
    } else {
        noteDamage(check_->damageSoFar());
    }
}

void HistoryStore::confirmSmallTablesRead(std::unique_lock<std::mutex>& lock) {
    if (check_ && !check_->smallTablesRead()) {
        lock.unlock();
        check_->waitForSmallTables({});
        lock.lock();
    }
    // Taken after the look at the check: it may have ended just before, its findings not yet
    // handed to the store.
    takeCheck();
    refuseSearchingIfDamaged();
}

void HistoryStore::confirmNothingFound(std::unique_lock<std::mutex>& lock) {
    std::optional<StoreError> failure;
    if (check_ && !check_->findings()) {
        // The store is let go meanwhile: saves and other searches go on, and the check keeps
        // what it found without it.
        lock.unlock();
        const Check::Outcome outcome = check_->wait({});
        lock.lock();
        if (!outcome.findings) failure = outcome.failure;
    }
    takeCheck();
    refuseSearchingIfDamaged();
    // Not known to be sound: nothing found would pass for an answer.
    if (failure) throw *failure;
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
    std::optional<StoreError> failure;
    if (check_) failure = check_->wait(stop).failure;
    std::lock_guard lock(mutex_);
    takeCheck();
    if (damage_.empty() && failure && !stop.stop_requested()) throw *failure;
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
    // The pages past the end read as empty: every part holding one seems damaged.
    if (std::find(damage_.begin(), damage_.end(), endPart) != damage_.end()) damage_ = {endPart};
}

void HistoryStore::refuseWritingIfDamaged() {
    // SQLite may still hold every page a write needs of a file cut short under it: nothing
    // would read the loss until much more had been written into it.
    if (damage_.empty() && endIsCutOff(db_)) {
        noteDamage({endPart});
        checked_ = true;
        throw StoreError(damageMessage(damage_), SQLITE_CORRUPT);
    }
    if (!damage_.empty()) {
        throw StoreError("The history database is damaged, so nothing more is written into it.", SQLITE_CORRUPT);
    }
}

void HistoryStore::metInWriting(const StoreError& error) {
    // Noted, so that no later write goes into the damaged file either.
    if (error.isDamage()) account(false);
}

void HistoryStore::refuseSearchingIfDamaged() const {
    if (!damage_.empty()) throw StoreError(damageMessage(damage_), SQLITE_CORRUPT);
}

std::vector<std::string> HistoryStore::checkedIndex() {
    // Below version 3 there is no index of this kind (quillory-mcp reads such libraries).
    if (schemaVersion_ < 3) return {};
    int failure = SQLITE_OK;
    const auto schema = schemaOf(db_, failure);
    if (!schema) return {};
    for (const char* table : smallIndexTables) {
        if (!checkedTable(db_, table, *schema).parts.empty()) return {indexPart};
    }
    // The configuration and the index's structure are read, and a word looked up.
    const Lines probe = linesOf(db_, "SELECT rowid FROM memory_search WHERE memory_search MATCH 'quillory' LIMIT 1");
    if (StoreError(probe.message, probe.failure).isDamage()) return {indexPart};
    return {};
}

std::vector<std::string> HistoryStore::damagedPartsOf(sqlite3* db) { return accountOf(db).parts; }

bool HistoryStoreTesting::checksHoldingARead() {
    CheckGate& gate = checkGate();
    std::lock_guard lock(gate.mutex);
    return gate.reading > 0;
}

bool HistoryStoreTesting::checkAwaited(HistoryStore& store) { return store.check_ && store.check_->awaited(); }

}  // namespace quillory
