// The meaning indexer over libraries of 768-component vectors, as the application holds them.
//
// BM_StartReadsStoredVectors: Meaning::start() on a library whose every vector is stored, until
// the reading ends (nothing left to embed). Counters: index_MB, the resident memory the loaded
// index keeps; peak_MB, the resident high-water mark during the reading above the memory
// before it; float_MB, what the same rows would take as 32-bit floats.
//
// BM_MeaningNearest against BM_IndexNearest: the scan of a search by meaning (60 neighbours,
// floor 0.3, margin 0.08) as the model awaits it, on the indexer's worker behind its mutex and
// back on the GUI thread, beside the same search on a VectorIndex of the same rows called
// directly. The goal: within 1.25x.
//
// The 100,000 library holds generated screenshots, each with its vector; the 1,000,000 one
// holds vectors alone (the store reads them the same way). Both are made once and kept in
// $QUILLORY_BENCH_DIR (default: the temporary folder).
#include "app/model/meaning.h"
#include "app/model/worker.h"
#include "core/store/history_store.h"
#include "core/store/half.h"
#include "core/store/history_store_testing.h"
#include "core/store/vector.h"

#include "store/library_generator.h"
#include "support/process_memory.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace {

using quillory::HistoryStore;
using quillory::HistoryStoreTesting;
using quillory::Meaning;
using quillory::Vector;
using quillory::VectorIndex;
using quillory::Worker;
using quillory::bench::resetPeak;
using quillory::bench::statusKilobytes;

constexpr std::size_t dimensions = 768;
constexpr const char* model = "nomic-embed-text";
constexpr std::int64_t limit = 60;
constexpr float margin = 0.08f;

// Components spread evenly over -1...1.
struct Random {
    std::mt19937_64 engine;
    std::uniform_real_distribution<float> spread{-1.0f, 1.0f};
    std::vector<float> values() {
        std::vector<float> out(dimensions);
        for (auto& v : out) v = spread(engine);
        return out;
    }
};

std::filesystem::path benchFolder() {
    const char* dir = std::getenv("QUILLORY_BENCH_DIR");
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path() / "quillory-bench";
}

// Vectors for ids "gen-1-0" ... of `count` rows, stored straight into the table in one
// transaction (the memories they belong to may not exist).
void storeVectors(HistoryStore& store, std::size_t count) {
    sqlite3* db = HistoryStoreTesting::connection(store);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO embeddings (id, model, vector) VALUES (?, ?, ?)", -1, &insert, nullptr);
    Random random{std::mt19937_64(7)};
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "gen-1-" + std::to_string(i);
        const auto data = Vector(random.values()).data();
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, model, -1, SQLITE_STATIC);
        sqlite3_bind_blob(insert, 3, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The library of `rows` vectors: with a generated screenshot behind each up to 100,000 rows.
std::shared_ptr<HistoryStore> library(std::size_t rows) {
    const bool withScreenshots = rows <= 100000;
    const auto folder = benchFolder() / ("meaning-" + std::to_string(rows));
    std::shared_ptr<HistoryStore> store;
    if (withScreenshots) {
        store = quillory::bench::generatedLibrary(folder, rows);
    } else {
        std::filesystem::create_directories(folder);
        store = std::make_shared<HistoryStore>(folder);
    }
    if (store->embeddingProgress(model).embedded != static_cast<std::int64_t>(rows)) {
        std::cerr << "storing " << rows << " vectors in " << folder << "\n";
        storeVectors(*store, rows);
    }
    return store;
}

// Runs the event loop until `done` holds, waking only for events.
template <typename Condition>
void waitFor(const Condition& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// An indexer with its workers.
struct Indexer {
    Worker store{1};
    Worker background{1};
    Meaning meaning{store, background, {}};

    void start(const std::shared_ptr<HistoryStore>& library) {
        meaning.start(library, QString::fromLatin1(model));
        waitFor([this] { return !meaning.isReading(); });
    }
};

void BM_StartReadsStoredVectors(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const auto store = library(rows);
    double held = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto indexer = std::make_unique<Indexer>();
        resetPeak();
        const long before = statusKilobytes("VmRSS");
        state.ResumeTiming();
        indexer->start(store);
        state.PauseTiming();
        if (indexer->meaning.embedded() != static_cast<std::int64_t>(rows) || indexer->meaning.trouble()) {
            state.SkipWithError("the library was not read whole");
        }
        held = static_cast<double>(statusKilobytes("VmRSS") - before) / 1024;
        peak = static_cast<double>(statusKilobytes("VmHWM") - before) / 1024;
        indexer.reset();
        state.ResumeTiming();
    }
    state.counters["index_MB"] = held;
    state.counters["peak_MB"] = peak;
    state.counters["float_MB"] = static_cast<double>(rows * dimensions * sizeof(float)) / (1024 * 1024);
}

// One data set at a time: the loaded indexer, the same rows as a plain index, and queries
// that lie close to a few stored rows, so the floor and the margin let some through.
struct Loaded {
    std::size_t rows = 0;
    std::unique_ptr<Indexer> indexer;
    VectorIndex index;
    std::vector<Vector> queries;

    static Loaded& of(std::size_t rows) {
        static Loaded loaded;
        if (loaded.rows != rows) {
            loaded.indexer.reset();
            loaded.index = VectorIndex();
            const auto store = library(rows);
            loaded.indexer = std::make_unique<Indexer>();
            loaded.indexer->start(store);
            loaded.index = Meaning::Vectors::stored(*store, model);
            loaded.queries.clear();
            Random random{std::mt19937_64(11)};
            const auto halves = loaded.index.halves();
            for (std::size_t q = 0; q < 16; ++q) {
                const std::size_t row = (q * 7919) % rows;
                std::vector<float> values = random.values();
                for (std::size_t i = 0; i < dimensions; ++i) {
                    values[i] = quillory::half::toFloat(halves[row * dimensions + i]) + 0.02f * values[i];
                }
                loaded.queries.push_back(Vector(std::move(values)));
            }
            loaded.rows = rows;
        }
        return loaded;
    }
};

void BM_MeaningNearest(benchmark::State& state) {
    Loaded& loaded = Loaded::of(static_cast<std::size_t>(state.range(0)));
    Meaning& meaning = loaded.indexer->meaning;
    std::size_t q = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        std::optional<std::vector<std::string>> ids;
        [](Meaning& meaning, Vector query, std::optional<std::vector<std::string>>& ids) -> QCoro::Task<> {
            ids = co_await meaning.nearest(std::move(query), limit, margin);
        }(meaning, loaded.queries[q++ % loaded.queries.size()], ids);
        waitFor([&ids] { return ids.has_value(); });
        found += ids->size();
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_IndexNearest(benchmark::State& state) {
    Loaded& loaded = Loaded::of(static_cast<std::size_t>(state.range(0)));
    std::size_t q = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        auto matches = loaded.index.nearest(loaded.queries[q++ % loaded.queries.size()], limit, Meaning::Vectors::floor, margin);
        found += matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_StartReadsStoredVectors)->Arg(100'000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeaningNearest)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexNearest)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeaningNearest)->Arg(1'000'000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexNearest)->Arg(1'000'000)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
