// quillory-mcp and requests of any size: a line far beyond the longest it reads is refused
// once it is that long, and the next request answered, in a time that does not grow with the
// line; a query beyond the longest it takes is refused before anything is searched; the
// longest query and question it takes, of words it has never seen or of its own, are answered
// like any other.
//   QUILLORY_BENCH_SIZES   library sizes, default "1000000"
//   QUILLORY_BENCH_DIR     where generated libraries are kept (shared with the store's benchmark)
#include "core/store/history_store.h"
#include "mcp/json.h"
#include "mcp/line_io.h"
#include "mcp/program.h"
#include "mcp/server.h"
#include "mcp/tools.h"
#include "store/library_generator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

using quillory::HistoryStore;
using quillory::mcp::JSON;
using quillory::mcp::LineReader;
using quillory::mcp::Server;
namespace Tools = quillory::mcp::Tools;

using quillory::bench::generatedLibraryFolder;

Server& server(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<Server>> servers;
    auto& made = servers[count];
    const auto folder = generatedLibraryFolder(count);
    if (!made) made = std::make_unique<Server>(HistoryStore::openReadingOnly(folder), folder);
    return *made;
}

std::size_t size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// Distinct made-up words up to `characters`, none of them in the generated library.
std::string distinctWords(std::size_t characters) {
    std::string text;
    for (int n = 0;; ++n) {
        const std::string word = "qz" + std::to_string(n * 7919 % 100000) + "x ";
        if (text.size() + word.size() > characters) return text;
        text += word;
    }
}

// Words the generated library holds, over and over, up to `characters`.
std::string itsWords(std::size_t characters) {
    static const std::string words[] = {"invoice", "meeting", "budget", "release", "review", "report", "project",
                                        "customer", "server", "database", "error", "payment", "order", "account"};
    std::string text;
    for (std::size_t n = 0;; ++n) {
        const std::string& word = words[n % std::size(words)];
        if (text.size() + word.size() + 1 > characters) return text;
        text += word + ' ';
    }
}

std::string toolCall(const std::string& tool, const std::string& key, const std::string& text) {
    return JSON::object({{"jsonrpc", "2.0"},
                         {"id", 1},
                         {"method", "tools/call"},
                         {"params", JSON::object({{"name", tool}, {"arguments", JSON::object({{key, text}})}})}})
        .encoded();
}

// A line of `range(1)` MiB that is not JSON, through the built program: from its first byte
// to the reply to a ping sent after it.
void refusedLine(benchmark::State& state) {
    const auto folder = generatedLibraryFolder(size(state));
    const std::string megabyte(1 << 20, 'x');
    const std::string ping = "\n{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n";
    quillory::testing::Program program(QUILLORY_MCP_PROGRAM, {{"--library", folder.string()}, {}, {}});
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t i = 0; i < state.range(1); ++i) program.send(megabyte);
        program.send(ping);
        const auto refused = program.readLine();
        const auto answered = program.readLine();
        const auto end = std::chrono::steady_clock::now();
        if (!refused || refused->find("-32700") == std::string::npos || !answered ||
            answered->find("\"result\"") == std::string::npos) {
            state.SkipWithError("the line was not refused and the ping answered");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["peak_MiB"] = static_cast<double>(program.peakMemory()) / (1 << 20);
    program.finish();
}

// One request line, read and answered as the program does.
void reply(benchmark::State& state, const std::string& line, const char* expected) {
    Server& answering = server(size(state));
    // Outside the timing: a store's first search by words reads its whole index first.
    answering.reply(line);
    for (auto _ : state) {
        const auto answer = answering.reply(line);
        if (!answer || answer->find(expected) == std::string::npos) {
            state.SkipWithError(answer ? answer->substr(0, 200).c_str() : "no answer");
            break;
        }
        benchmark::DoNotOptimize(answer->data());
    }
}

void registerAll() {
    std::vector<std::int64_t> sizes;
    const char* chosen = std::getenv("QUILLORY_BENCH_SIZES");
    std::istringstream in(chosen && *chosen ? chosen : "1000000");
    for (std::int64_t n; in >> n;) sizes.push_back(n);

    for (const auto n : sizes) {
        for (const std::int64_t megabytes : {4, 40}) {
            benchmark::RegisterBenchmark("mcp_refused_line_MiB", refusedLine)
                ->Args({n, megabytes})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    const std::string longest = distinctWords(Tools::longestText);
    const std::string longestOfItsWords = itsWords(Tools::longestText);
    std::string beyond;
    while (beyond.size() < LineReader::longestLine - 1000) beyond += "invoice ";
    const struct {
        const char* name;
        std::string line;
        const char* expected;
    } replies[] = {
        {"mcp_search_longest_query", toolCall("search_screen_history", "query", longest), "\"result\""},
        {"mcp_ask_longest_question", toolCall("ask_screen_history", "question", longest), "\"result\""},
        {"mcp_search_longest_query_of_its_words", toolCall("search_screen_history", "query", longestOfItsWords),
         "\"result\""},
        {"mcp_ask_longest_question_of_its_words", toolCall("ask_screen_history", "question", longestOfItsWords),
         "\"result\""},
        // The same words once each: what the words cost, whatever the length.
        {"mcp_search_its_words_once", toolCall("search_screen_history", "query", itsWords(110)), "\"result\""},
        {"mcp_ask_its_words_once", toolCall("ask_screen_history", "question", itsWords(110)), "\"result\""},
        {"mcp_search_query_of_1_MiB", toolCall("search_screen_history", "query", beyond), "at most 2,000 characters"},
    };
    for (const auto& r : replies) {
        auto* b = benchmark::RegisterBenchmark(r.name, reply, r.line, r.expected);
        for (const auto n : sizes) b->Arg(n);
        b->Unit(benchmark::kMillisecond);
    }
}

const bool registered = (registerAll(), true);

}  // namespace

BENCHMARK_MAIN();
