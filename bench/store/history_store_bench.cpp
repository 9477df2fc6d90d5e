// Read queries on generated libraries of 100,000 and 1,000,000 memories, each beside the same
// SQL run directly through the SQLite C API on the same connection: the "ratio" counter is
// the store's time over the direct time, the difference being the store's own binding and row
// decoding (and, for totals and day counts, placing rows in days).
//
// Libraries are made once and kept in $QUILLORY_BENCH_DIR (default: the temporary folder),
// since a million memories take a while to index. QUILLORY_BENCH_SIZES (e.g. "100000") limits
// the sizes measured.
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "core/time/local_calendar.h"

#include "library_generator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>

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

constexpr const char* oneWord = "invoice";
constexpr const char* threeWords = "meeting budget report";
constexpr const char* question =
    "Where did I see the quarterly revenue forecast slides from the customer meeting about the contract?";
constexpr int searchLimit = 20;     // the MCP search tool's default page
constexpr int candidateLimit = 60;  // six times the ask tool's default

// The store's statements, written out for the reference runs.
const std::string fetchSql =
    "SELECT id, timestamp, app_name, bundle_id, text, filename, bytes, title, link FROM memories"
    " WHERE rowid IN (SELECT rowid FROM memory_search WHERE memory_search MATCH ?)"
    " ORDER BY timestamp DESC, rowid DESC LIMIT " + std::to_string(searchLimit);
const std::string candidatesSql =
    "SELECT m.id, m.timestamp, m.app_name, m.bundle_id, m.text, m.filename, m.bytes, m.title, m.link"
    " FROM memories m, (SELECT rowid, bm25(memory_search, 0.0, 1.0, 8.0, 4.0, 1.0) AS rank"
    " FROM memory_search WHERE memory_search MATCH ?) s WHERE s.rowid = m.rowid ORDER BY s.rank LIMIT " +
    std::to_string(candidateLimit);
const std::string slotsSql = "SELECT slot, app_name, count, bytes FROM memory_slots ORDER BY slot";
const std::string bundlesSql = R"sql(WITH RECURSIVE names(name) AS (
  SELECT min(app_name) FROM memories
  UNION ALL
  SELECT (SELECT min(app_name) FROM memories WHERE app_name > names.name) FROM names WHERE name IS NOT NULL
)
SELECT name, (SELECT max(bundle_id) FROM memories WHERE app_name = names.name) FROM names
WHERE name IS NOT NULL)sql";
const std::string timestampsSql = "SELECT timestamp FROM memories ORDER BY timestamp";

// Runs a statement to its end, touching every column of every row without copying it.
std::size_t runDirectly(sqlite3* db, const std::string& sql, const std::optional<std::string>& parameter) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    if (parameter)
        sqlite3_bind_text(statement, 1, parameter->c_str(), static_cast<int>(parameter->size()), SQLITE_TRANSIENT);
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

std::size_t size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// Times the store's operation and the direct run of its SQL in the same iterations, taking
// turns at going first, so that both meet the same load and cache: the reported time is the
// store's, with the direct time and the ratio of the two as counters.
template <typename Ours, typename Direct>
void compare(benchmark::State& state, Ours ours, Direct direct) {
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto&& run) {
        const auto start = Clock::now();
        run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double oursTotal = 0;
    double directTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double oursTime = 0;
        if (oursFirst) {
            oursTime = timed(ours);
            directTotal += timed(direct);
        } else {
            directTotal += timed(direct);
            oursTime = timed(ours);
        }
        oursFirst = !oursFirst;
        oursTotal += oursTime;
        state.SetIterationTime(oursTime);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["direct_ms"] = directTotal / iterations * 1000;
    state.counters["ratio"] = directTotal > 0 ? oursTotal / directTotal : 0;
}

void BM_FetchOneWord(benchmark::State& state) {
    auto& store = library(size(state));
    const auto expression = HistoryStore::searchExpression(oneWord);
    compare(
        state, [&] { benchmark::DoNotOptimize(store.fetch(oneWord, std::nullopt, std::nullopt, searchLimit, true)); },
        [&] { benchmark::DoNotOptimize(runDirectly(HistoryStoreTesting::connection(store), fetchSql, expression)); });
}

void BM_FetchThreeWords(benchmark::State& state) {
    auto& store = library(size(state));
    const auto expression = HistoryStore::searchExpression(threeWords);
    compare(
        state,
        [&] { benchmark::DoNotOptimize(store.fetch(threeWords, std::nullopt, std::nullopt, searchLimit, true)); },
        [&] { benchmark::DoNotOptimize(runDirectly(HistoryStoreTesting::connection(store), fetchSql, expression)); });
}

void BM_CandidatesTenWords(benchmark::State& state) {
    auto& store = library(size(state));
    const auto expression = HistoryStore::questionExpression(question);
    compare(
        state,
        [&] { benchmark::DoNotOptimize(store.candidates(question, std::nullopt, std::nullopt, candidateLimit)); },
        [&] {
            benchmark::DoNotOptimize(runDirectly(HistoryStoreTesting::connection(store), candidatesSql, expression));
        });
}

void BM_Stats(benchmark::State& state) {
    auto& store = library(size(state));
    compare(
        state, [&] { benchmark::DoNotOptimize(store.stats()); },
        [&] {
            benchmark::DoNotOptimize(runDirectly(HistoryStoreTesting::connection(store), slotsSql, std::nullopt));
            benchmark::DoNotOptimize(runDirectly(HistoryStoreTesting::connection(store), bundlesSql, std::nullopt));
        });
}

void BM_DayCounts(benchmark::State& state) {
    auto& store = library(size(state));
    compare(
        state, [&] { benchmark::DoNotOptimize(store.dayCounts("", std::nullopt)); },
        [&] {
            benchmark::DoNotOptimize(runDirectly(HistoryStoreTesting::connection(store), timestampsSql, std::nullopt));
        });
}

// One day of listing, as the day tool asks for it.
void BM_FetchDay(benchmark::State& state) {
    auto& store = library(size(state));
    const double day = quillory::bench::generatedEnd - 3 * 86400;
    for (auto _ : state) benchmark::DoNotOptimize(store.fetch("", day, std::nullopt, 86400, false));
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    const char* chosen = std::getenv("QUILLORY_BENCH_SIZES");
    std::istringstream in(chosen && *chosen ? chosen : "100000 1000000");
    for (long long n; in >> n;) benchmark->Arg(n);
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FetchOneWord)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_FetchThreeWords)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_CandidatesTenWords)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_Stats)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_DayCounts)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_FetchDay)->Apply(sizes);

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
