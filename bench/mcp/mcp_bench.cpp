// quillory-mcp on a large library: the time from starting the program to its reply to
// "initialize" (it opens the database and nothing else first), the search tool, the first
// search of a fresh store beside the bare full-text match of its word, and the first search
// for a word on no screenshot beside the check it waits for.
//   QUILLORY_BENCH_SIZES   library sizes, default "1000000"
//   QUILLORY_BENCH_DIR     where generated libraries are kept (shared with the store's benchmark)
#include "core/store/history_store.h"
#include "mcp/json.h"
#include "mcp/program.h"
#include "mcp/tools.h"
#include "store/library_generator.h"
#include "support/taking_turns.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace {

using quillory::HistoryStore;
using quillory::mcp::JSON;
namespace Tools = quillory::mcp::Tools;

std::filesystem::path libraryFolder(std::size_t count) { return quillory::bench::generatedLibraryFolder(count); }

std::size_t size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

const std::string initialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
    R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})"
    "\n";

void startUpToInitialize(benchmark::State& state) {
    const auto folder = libraryFolder(size(state));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        quillory::testing::Program server(QUILLORY_MCP_PROGRAM, {{"--library", folder.string()}, {}, {}});
        server.send(initialize);
        const auto reply = server.readLine();
        const auto end = std::chrono::steady_clock::now();
        if (!reply || reply->find("\"result\"") == std::string::npos) {
            state.SkipWithError("no reply to initialize");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        server.finish();
    }
}

HistoryStore& readOnlyLibrary(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<HistoryStore>> stores;
    auto& store = stores[count];
    if (!store) store = HistoryStore::openReadingOnly(libraryFolder(count));
    return *store;
}

void searchTool(benchmark::State& state, JSON arguments) {
    HistoryStore& store = readOnlyLibrary(size(state));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = Tools::search(arguments, store);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The word's rows as the full-text index alone gives them, stepped to their end, on a
// connection opened just before (not timed).
double bareMatch(const std::filesystem::path& library, const char* word) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((library / "history.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto start = Clock::now();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM memory_search WHERE memory_search MATCH ?", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, word, -1, SQLITE_STATIC);
    while (sqlite3_step(statement) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    const double seconds = secondsSince(start);
    sqlite3_close(db);
    return seconds;
}

// The first search of a fresh quillory-mcp: a store opened read-only as it opens one (its check
// of the whole index starting beside it), then the search tool once; only the search is timed.
// Beside it, the bare match of the word on a fresh connection: bare_ms, and ratio = first
// search / bare match (the goal: at most 2).
void firstSearch(benchmark::State& state) {
    const auto folder = libraryFolder(size(state));
    const JSON arguments = JSON::object({{"query", "invoice"}});
    quillory::bench::takingTurns(
        state, "bare_ms",
        [&] {
            const auto store = HistoryStore::openReadingOnly(folder);
            const auto start = Clock::now();
            const std::string text = Tools::search(arguments, *store);
            const double seconds = secondsSince(start);
            benchmark::DoNotOptimize(text.data());
            return seconds;
        },
        [&] { return bareMatch(folder, "invoice"); });
}

// The first search of a fresh quillory-mcp for a word on no screenshot: nothing found is told
// only of a history its check has found sound, so the search waits for the check that began as
// the store opened. Beside it, that check's own time from the opening to its end: check_ms, and
// ratio = the search / the check (the goal: at most 1, the search adds nothing to the wait).
void firstSearchOfNothing(benchmark::State& state) {
    const auto folder = libraryFolder(size(state));
    const JSON arguments = JSON::object({{"query", "zqxjvw"}});
    quillory::bench::takingTurns(
        state, "check_ms",
        [&] {
            const auto store = HistoryStore::openReadingOnly(folder);
            const auto start = Clock::now();
            const std::string text = Tools::search(arguments, *store);
            const double seconds = secondsSince(start);
            if (text.find("Nothing in the screen history matches") == std::string::npos) {
                state.SkipWithError(("not nothing found: " + text.substr(0, 200)).c_str());
            }
            return seconds;
        },
        [&] {
            const auto store = HistoryStore::openReadingOnly(folder);
            const auto start = Clock::now();
            benchmark::DoNotOptimize(store->waitForCheck());
            return secondsSince(start);
        });
}

void registerAll() {
    std::vector<std::int64_t> sizes;
    const char* chosen = std::getenv("QUILLORY_BENCH_SIZES");
    std::istringstream in(chosen && *chosen ? chosen : "1000000");
    for (std::int64_t n; in >> n;) sizes.push_back(n);

    const auto each = [&sizes](benchmark::internal::Benchmark* b) {
        for (const auto n : sizes) b->Arg(n);
        return b;
    };
    each(benchmark::RegisterBenchmark("mcp_start_up_to_initialize", startUpToInitialize))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    each(benchmark::RegisterBenchmark("mcp_first_search", firstSearch))->UseManualTime()->Unit(benchmark::kMillisecond);
    each(benchmark::RegisterBenchmark("mcp_first_search_of_nothing", firstSearchOfNothing))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    const struct {
        const char* name;
        JSON arguments;
    } searches[] = {
        {"mcp_search_one_word", JSON::object({{"query", "invoice"}})},
        {"mcp_search_three_words", JSON::object({{"query", "meeting budget report"}})},
        {"mcp_search_one_word_limit_100", JSON::object({{"query", "invoice"}, {"limit", 100}})},
        {"mcp_search_one_word_one_day", JSON::object({{"query", "invoice"}, {"day", "2026-11-20"}})},
    };
    for (const auto& s : searches) {
        each(benchmark::RegisterBenchmark(s.name, searchTool, s.arguments))->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
