// The ask tool on a generated library of 100,000 memories, each with a 768-dimension vector
// of the widest model (and a few of a second, narrower one), against a fake model server that
// answers every embedding at once: what is measured is our own work.
//
// BM_FirstAsk opens the library and asks with a fresh cache, so it includes reading every
// vector; BM_LaterAsk asks again with the cache loaded. Peak memory is the process's resident
// high-water mark over one first ask, reset just before it (counter peak_MB), beside the
// memory the loaded vectors hold (index_MB).
//
// The library is made once and kept in $QUILLORY_BENCH_DIR (default: the temporary folder).
#include "core/store/history_store.h"
#include "core/store/vector.h"
#include "mcp/json.h"
#include "mcp/meaning.h"
#include "mcp/tools.h"

#include "ollama/fake_server.h"
#include "store/library_generator.h"
#include "support/process_memory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

namespace {

using quillory::HistoryStore;
using quillory::Ollama;
using quillory::Vector;
using quillory::bench::resetPeak;
using quillory::bench::statusKilobytes;
using quillory::mcp::JSON;
using quillory::mcp::Tools::Meaning;
using quillory::testing::Exchange;
using quillory::testing::FakeServer;

constexpr std::size_t memories = 100000;
constexpr std::size_t dimensions = 768;
constexpr const char* wideModel = "nomic-embed-text";

std::vector<float> randomValues(std::mt19937& random) {
    std::normal_distribution<float> normal;
    std::vector<float> values(dimensions);
    for (float& value : values) value = normal(random);
    return values;
}

// The library with its vectors: every memory in the wide model, one in fifty in a second.
std::filesystem::path library() {
    static const std::filesystem::path folder = [] {
        const char* dir = std::getenv("QUILLORY_BENCH_DIR");
        const std::filesystem::path base =
            dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path() / "quillory-bench";
        const std::filesystem::path at = base / ("ask-library-" + std::to_string(memories));
        auto store = quillory::bench::generatedLibrary(at, memories);
        if (store->embeddingProgress(wideModel).embedded != static_cast<std::int64_t>(memories)) {
            std::cerr << "storing " << memories << " vectors in " << at << "\n";
            std::mt19937 random(5);
            std::vector<HistoryStore::StoredVector> batch;
            std::vector<HistoryStore::StoredVector> narrow;
            for (std::size_t i = 0; i < memories; ++i) {
                const std::string id = "gen-1-" + std::to_string(i);
                batch.push_back({id, Vector(randomValues(random))});
                if (i % 50 == 0) narrow.push_back({id, Vector(randomValues(random))});
                if (batch.size() == 5000 || i + 1 == memories) {
                    store->saveEmbeddings(batch, wideModel);
                    batch.clear();
                }
            }
            store->saveEmbeddings(narrow, "all-minilm");
        }
        return at;
    }();
    return folder;
}

// A model server that answers every embedding request at once with one fixed vector.
FakeServer& server() {
    static FakeServer fake([](Exchange& exchange) {
        static const std::string reply = [] {
            std::mt19937 random(9);
            std::ostringstream out;
            out << R"({"model":")" << wideModel << R"(","embeddings":[[)";
            const auto values = randomValues(random);
            for (std::size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i];
            out << "]]}";
            return out.str();
        }();
        exchange.reply(200, reply);
    });
    return fake;
}

const JSON question = JSON::object({{"question", "Where did I see the quarterly revenue forecast for the customer?"}});

void BM_FirstAsk(benchmark::State& state) {
    const auto folder = library();
    FakeServer& fake = server();
    double peak = 0;
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const long before = statusKilobytes("VmRSS");
        state.ResumeTiming();
        {
            const auto store = HistoryStore::openReadingOnly(folder);
            Meaning meaning(Ollama({fake.port()}));
            benchmark::DoNotOptimize(quillory::mcp::Tools::ask(question, *store, meaning));
            state.PauseTiming();
            peak = static_cast<double>(statusKilobytes("VmHWM")) / 1024;
            held = static_cast<double>(statusKilobytes("VmRSS") - before) / 1024;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.counters["index_MB"] = held;
}
BENCHMARK(BM_FirstAsk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LaterAsk(benchmark::State& state) {
    const auto store = HistoryStore::openReadingOnly(library());
    Meaning meaning(Ollama({server().port()}));
    quillory::mcp::Tools::ask(question, *store, meaning);
    for (auto _ : state) benchmark::DoNotOptimize(quillory::mcp::Tools::ask(question, *store, meaning));
}
BENCHMARK(BM_LaterAsk)->Unit(benchmark::kMillisecond);

// The meaning half of a later ask alone: one embedding request and one pass over the index.
void BM_LaterNearest(benchmark::State& state) {
    const auto store = HistoryStore::openReadingOnly(library());
    Meaning meaning(Ollama({server().port()}));
    const std::string text = *question.member("question")->asString();
    meaning.nearest(text, *store, 30);
    for (auto _ : state) benchmark::DoNotOptimize(meaning.nearest(text, *store, 30));
}
BENCHMARK(BM_LaterNearest)->Unit(benchmark::kMillisecond);

// The keyword half of a later ask alone: the store's ranked candidates for the question.
void BM_Candidates(benchmark::State& state) {
    const auto store = HistoryStore::openReadingOnly(library());
    const std::string text = *question.member("question")->asString();
    for (auto _ : state) benchmark::DoNotOptimize(store->candidates(text, std::nullopt, std::nullopt, 60));
}
BENCHMARK(BM_Candidates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
