// Read queries on generated libraries of 100,000 and 1,000,000 memories, each beside one plain
// statement that gives the same answer, run directly through the SQLite C API on the same
// connection: the "ratio" counter is the store's time over the direct time. For searches the
// plain statement is the one the store used to run (read every matching row, then sort), so
// the ratio is the gain of walking the time index and reading only the rows returned; for
// totals and day counts without words it is the store's own binding, decoding and placing rows
// in days.
//
// Libraries are made once and kept in $QUILLORY_BENCH_DIR (default: the temporary folder),
// since a million memories take a while to index. QUILLORY_BENCH_SIZES (e.g. "100000") limits
// the sizes measured.
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "core/time/local_calendar.h"

#include "library_generator.h"
#include "support/taking_turns.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace {

using quillory::HistoryStore;
using quillory::HistoryStoreTesting;

HistoryStore& library(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<HistoryStore>> stores;
    auto& store = stores[count];
    if (!store) {
        const char* dir = std::getenv("QUILLORY_BENCH_DIR");
        const std::filesystem::path base =
            dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path() / "quillory-bench";
        store = quillory::bench::generatedLibrary(base / ("library-" + std::to_string(count)), count);
    }
    return *store;
}

constexpr const char* oneWord = "invoice";        // in 17% of the memories
constexpr const char* rareWord = "arbophater";    // in 0.03%
constexpr const char* rareApp = "Spotify";        // 2% of the memories
constexpr const char* threeWords = "meeting budget report";
constexpr const char* question =
    "Where did I see the quarterly revenue forecast slides from the customer meeting about the contract?";
constexpr int searchLimit = 20;     // the MCP search tool's default page
constexpr int listLimit = 1500;     // the application's list
constexpr int candidateLimit = 60;  // six times the ask tool's default

// The plain statements, written out for the reference runs.
std::string fetchSql(int limit, bool inApp = false) {
    return "SELECT id, timestamp, app_name, bundle_id, text, filename, bytes, title, link FROM memories"
           " WHERE rowid IN (SELECT rowid FROM memory_search WHERE memory_search MATCH ?)" +
           std::string(inApp ? " AND app_name = ?" : "") + " ORDER BY timestamp DESC, rowid DESC LIMIT " +
           std::to_string(limit);
}
std::string candidatesSql(bool oneDay = false) {
    return "SELECT m.id, m.timestamp, m.app_name, m.bundle_id, m.text, m.filename, m.bytes, m.title, m.link"
           " FROM memories m, (SELECT rowid, bm25(memory_search, 0.0, 1.0, 8.0, 4.0, 1.0) AS rank"
           " FROM memory_search WHERE memory_search MATCH ?) s WHERE s.rowid = m.rowid" +
           std::string(oneDay ? " AND m.timestamp >= ? AND m.timestamp < ?" : "") + " ORDER BY s.rank LIMIT " +
           std::to_string(candidateLimit);
}
const std::string slotsSql = "SELECT slot, app_name, count, bytes FROM memory_slots ORDER BY slot";
const std::string bundlesSql = R"sql(WITH RECURSIVE names(name) AS (
  SELECT min(app_name) FROM memories
  UNION ALL
  SELECT (SELECT min(app_name) FROM memories WHERE app_name > names.name) FROM names WHERE name IS NOT NULL
)
SELECT name, (SELECT max(bundle_id) FROM memories WHERE app_name = names.name) FROM names
WHERE name IS NOT NULL)sql";
const std::string timestampsSql = "SELECT timestamp FROM memories ORDER BY timestamp";
const std::string matchingTimestampsSql =
    "SELECT timestamp FROM memories WHERE rowid IN (SELECT rowid FROM memory_search WHERE memory_search MATCH ?)"
    " ORDER BY timestamp";

// Runs a statement to its end, touching every column of every row without copying it.
std::size_t runDirectly(sqlite3* db, const std::string& sql, const std::vector<std::string>& parameters) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].c_str(),
                          static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT);
    }
    std::size_t rows = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(statement, i)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(statement, i)); break;
            default: benchmark::DoNotOptimize(sqlite3_column_text(statement, i)); break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

// Times the store's operation and the direct run of its SQL in the same iterations (taking
// turns): the reported time is the store's, with the direct time and the ratio of the two as
// counters.
template <typename Ours, typename Direct>
void compare(benchmark::State& state, Ours ours, Direct direct) {
    const auto timed = [](auto& run) {
        return [&run] {
            const auto start = std::chrono::steady_clock::now();
            run();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    };
    quillory::bench::takingTurns(state, "direct_ms", timed(ours), timed(direct));
}

std::size_t size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }
int limit(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void fetchWords(benchmark::State& state, const char* words, const std::optional<std::string>& app = std::nullopt) {
    auto& store = library(size(state));
    std::vector<std::string> parameters{*HistoryStore::searchExpression(words)};
    if (app) parameters.push_back(*app);
    const std::string sql = fetchSql(limit(state), app.has_value());
    compare(
        state, [&] { benchmark::DoNotOptimize(store.fetch(words, std::nullopt, app, limit(state), true)); },
        [&] { benchmark::DoNotOptimize(runDirectly(HistoryStoreTesting::connection(store), sql, parameters)); });
}

void BM_FetchOneWord(benchmark::State& state) { fetchWords(state, oneWord); }
void BM_FetchRareWord(benchmark::State& state) { fetchWords(state, rareWord); }
void BM_FetchThreeWords(benchmark::State& state) { fetchWords(state, threeWords); }
void BM_FetchOneWordInRareApp(benchmark::State& state) { fetchWords(state, oneWord, rareApp); }

void BM_CandidatesTenWords(benchmark::State& state) {
    auto& store = library(size(state));
    const auto expression = HistoryStore::questionExpression(question);
    compare(
        state,
        [&] { benchmark::DoNotOptimize(store.candidates(question, std::nullopt, std::nullopt, candidateLimit)); },
        [&] {
            benchmark::DoNotOptimize(
                runDirectly(HistoryStoreTesting::connection(store), candidatesSql(), {*expression}));
        });
}

// A recent day, as the ask tool's day argument gives it.
void BM_CandidatesTenWordsOneDay(benchmark::State& state) {
    auto& store = library(size(state));
    const double day = quillory::bench::generatedEnd - 3 * 86400;
    const auto interval = *quillory::Calendar().dayInterval(day);
    const std::vector<std::string> parameters{*HistoryStore::questionExpression(question),
                                              quillory::decimalText(interval.start),
                                              quillory::decimalText(interval.end)};
    compare(
        state, [&] { benchmark::DoNotOptimize(store.candidates(question, day, std::nullopt, candidateLimit)); },
        [&] {
            benchmark::DoNotOptimize(
                runDirectly(HistoryStoreTesting::connection(store), candidatesSql(true), parameters));
        });
}

// No plain statement beside it: with an application, it searches the full-text index once per
// row of the application, minutes on these libraries.
void BM_CandidatesTenWordsInRareApp(benchmark::State& state) {
    auto& store = library(size(state));
    for (auto _ : state) benchmark::DoNotOptimize(store.candidates(question, std::nullopt, rareApp, candidateLimit));
}

void BM_Stats(benchmark::State& state) {
    auto& store = library(size(state));
    compare(
        state, [&] { benchmark::DoNotOptimize(store.stats()); },
        [&] {
            benchmark::DoNotOptimize(runDirectly(HistoryStoreTesting::connection(store), slotsSql, {}));
            benchmark::DoNotOptimize(runDirectly(HistoryStoreTesting::connection(store), bundlesSql, {}));
        });
}

void BM_DayCounts(benchmark::State& state) {
    auto& store = library(size(state));
    compare(
        state, [&] { benchmark::DoNotOptimize(store.dayCounts("", std::nullopt)); },
        [&] {
            benchmark::DoNotOptimize(runDirectly(HistoryStoreTesting::connection(store), timestampsSql, {}));
        });
}

void BM_DayCountsOneWord(benchmark::State& state) {
    auto& store = library(size(state));
    const auto expression = HistoryStore::searchExpression(oneWord);
    compare(
        state, [&] { benchmark::DoNotOptimize(store.dayCounts(oneWord, std::nullopt)); },
        [&] {
            benchmark::DoNotOptimize(
                runDirectly(HistoryStoreTesting::connection(store), matchingTimestampsSql, {*expression}));
        });
}

// One day of listing, as the day tool asks for it.
void BM_FetchDay(benchmark::State& state) {
    auto& store = library(size(state));
    const double day = quillory::bench::generatedEnd - 3 * 86400;
    for (auto _ : state) benchmark::DoNotOptimize(store.fetch("", day, std::nullopt, 86400, false));
}

// Tables of the full-text index, each read page by page, and the index searched once, run
// directly on a connection of its own: with `allPages` the check a store makes beside its
// operations together with the one every opening makes, else that one alone.
void checkIndexDirectly(const std::filesystem::path& root, bool allPages) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((root / "history.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> tables = {"memory_search_config", "memory_search_idx"};
    if (allPages) {
        // Every table, as the check beside the store reads them.
        sqlite3_stmt* names = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND rootpage > 0", -1, &names,
                           nullptr);
        while (sqlite3_step(names) == SQLITE_ROW) {
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
        }
        sqlite3_finalize(names);
    }
    for (const std::string& table : tables) {
        benchmark::DoNotOptimize(runDirectly(db, "PRAGMA quick_check(\"" + table + "\")", {}));
    }
    if (allPages) {
        benchmark::DoNotOptimize(runDirectly(
            db, "SELECT (SELECT count(*) FROM memory_search_docsize) = (SELECT count(*) FROM memories)", {}));
    }
    benchmark::DoNotOptimize(
        runDirectly(db, "SELECT rowid FROM memory_search WHERE memory_search MATCH 'quillory' LIMIT 1", {}));
    sqlite3_close(db);
}

// Leaves the library's database out of the system's file cache, as after a restart of the
// computer: the next reading comes from the disk.
void dropFromFileCache(const std::filesystem::path& root) {
    for (const char* name : {"history.sqlite", "history.sqlite-wal"}) {
        const int file = ::open((root / name).c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) continue;
        ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
        ::close(file);
    }
}

// Opening a library as the application (read-write) and as quillory-mcp (read-only) do, the
// check of the full-text index's small tables included; direct_ms is that check alone. With
// "cold" the database is first dropped from the file cache (the direct check then reads it
// again from the disk too).
void BM_Open(benchmark::State& state) {
    const std::filesystem::path root = library(size(state)).root();
    const bool readingOnly = state.range(1) != 0;
    const bool cold = state.range(2) != 0;
    // Warm means warm from the first iteration on, also after a cold run.
    if (!cold) checkIndexDirectly(root, true);
    compare(
        state,
        [&] {
            if (cold) dropFromFileCache(root);
            if (readingOnly) {
                benchmark::DoNotOptimize(HistoryStore::openReadingOnly(root));
            } else {
                HistoryStore store(root);
                benchmark::DoNotOptimize(store.schemaVersion());
            }
        },
        [&] {
            if (cold) dropFromFileCache(root);
            checkIndexDirectly(root, false);
        });
}

// Reading every page of the full-text index's large tables and of the list of screenshots, as
// the check each store starts as it opens does beside its operations (the index's small tables
// are read by the opening itself): from the opening to the check's end. direct_ms is the same
// reading of all five tables run directly.
void BM_CheckIndex(benchmark::State& state) {
    const std::filesystem::path root = library(size(state)).root();
    const bool cold = state.range(1) != 0;
    // Warm means warm from the first iteration on, also after a cold run.
    if (!cold) checkIndexDirectly(root, true);
    compare(
        state,
        [&] {
            if (cold) dropFromFileCache(root);
            const auto store = HistoryStore::openReadingOnly(root);
            benchmark::DoNotOptimize(store->waitForCheck());
        },
        [&] {
            if (cold) dropFromFileCache(root);
            checkIndexDirectly(root, true);
        });
}

// The sizes of library measured.
std::vector<long long> librarySizes() {
    const char* chosen = std::getenv("QUILLORY_BENCH_SIZES");
    std::istringstream in(chosen && *chosen ? chosen : "100000 1000000");
    std::vector<long long> sizes;
    for (long long n; in >> n;) sizes.push_back(n);
    return sizes;
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    for (const long long n : librarySizes()) benchmark->Arg(n);
    benchmark->Unit(benchmark::kMillisecond);
}

// Each size with the MCP search tool's page and the application's list.
void sizesAndLimits(benchmark::internal::Benchmark* benchmark) {
    for (const long long n : librarySizes()) {
        for (const int limit : {searchLimit, listLimit}) benchmark->Args({n, limit});
    }
    benchmark->Unit(benchmark::kMillisecond);
}

// Each size opened read-write and read-only, with the database in the file cache and not.
void sizesAndOpenings(benchmark::internal::Benchmark* benchmark) {
    for (const long long n : librarySizes()) {
        for (const int readingOnly : {0, 1}) {
            for (const int cold : {0, 1}) benchmark->Args({n, readingOnly, cold});
        }
    }
    benchmark->ArgNames({"memories", "read_only", "cold"});
    benchmark->Unit(benchmark::kMillisecond);
}

// Each size with the database in the file cache and not.
void sizesWarmAndCold(benchmark::internal::Benchmark* benchmark) {
    for (const long long n : librarySizes()) {
        for (const int cold : {0, 1}) benchmark->Args({n, cold});
    }
    benchmark->ArgNames({"memories", "cold"});
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FetchOneWord)->Apply(sizesAndLimits)->UseManualTime();
BENCHMARK(BM_FetchRareWord)->Apply(sizesAndLimits)->UseManualTime();
BENCHMARK(BM_FetchThreeWords)->Apply(sizesAndLimits)->UseManualTime();
BENCHMARK(BM_FetchOneWordInRareApp)->Apply(sizesAndLimits)->UseManualTime();
BENCHMARK(BM_CandidatesTenWords)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_CandidatesTenWordsOneDay)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_CandidatesTenWordsInRareApp)->Apply(sizes);
BENCHMARK(BM_Stats)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_DayCounts)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_DayCountsOneWord)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_FetchDay)->Apply(sizes);
BENCHMARK(BM_Open)->Apply(sizesAndOpenings)->UseManualTime();
BENCHMARK(BM_CheckIndex)->Apply(sizesWarmAndCold)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // Day boundaries depend on the zone; measure in a fixed one.
    quillory::ScopedTimeZone zone("Europe/Berlin");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
