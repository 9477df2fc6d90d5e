// The meaning indexer over libraries of 768-component vectors, as the application holds them.
//
// BM_StartReadsStoredVectors: Meaning::start() on a library whose every screenshot has its
// vector stored, until the reading ends (nothing is left to embed). Counters: index_MB, the
// resident memory the loaded index keeps; peak_MB, the resident high-water mark during the
// reading above the memory before it; float_MB, what the same rows would take as 32-bit floats.
//
// Search by meaning (60 neighbours, floor 0.3, margin 0.08), against BM_IndexNearest, the same
// search on a VectorIndex of the same rows called directly. The goal: within 1.25x.
//   BM_MeaningNearest: the scan as the model awaits it, on the indexer's worker behind its
//   mutex and back on the GUI thread.
//   BM_SearchByMeaning: AppModel::searchByMeaning() whole, over all history: the query
//   embedded by a fake server on a loopback port, the scan, the neighbours read from the
//   store and listed.
//
// The libraries of 100,000 and 1,000,000 generated screenshots with their vectors are made
// once and kept in $QUILLORY_BENCH_DIR (default: the temporary folder); the million takes
// several minutes the first time.
#include "app/model/app_model.h"
#include "app/model/meaning.h"
#include "app/model/worker.h"
#include "core/store/half.h"
#include "core/store/history_store.h"
#include "core/store/vector.h"

#include "fake_embedder.h"
#include "store/library_generator.h"
#include "support/app/model_fixture.h"
#include "support/process_memory.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace {

using quillory::AppModel;
using quillory::HistoryStore;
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
constexpr std::size_t queryCount = 16;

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

// The folder of `rows` generated screenshots, each with a vector of the model.
std::filesystem::path library(std::size_t rows) {
    const char* dir = std::getenv("QUILLORY_BENCH_DIR");
    const std::filesystem::path base =
        dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path() / "quillory-bench";
    const auto folder = base / ("meaning-" + std::to_string(rows));
    const auto store = quillory::bench::generatedLibrary(folder, rows);
    if (store->embeddingProgress(model).embedded != static_cast<std::int64_t>(rows)) {
        std::cerr << "storing " << rows << " vectors in " << folder << "\n";
        Random random{std::mt19937_64(7)};
        std::vector<HistoryStore::StoredVector> batch;
        for (std::size_t i = 0; i < rows; ++i) {
            batch.push_back({"gen-1-" + std::to_string(i), Vector(random.values())});
            if (batch.size() == 5000 || i + 1 == rows) {
                store->saveEmbeddings(batch, model);
                batch.clear();
            }
        }
    }
    return folder;
}

// Runs the event loop until `done` holds, waking only for events.
template <typename Condition>
void waitFor(const Condition& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void BM_StartReadsStoredVectors(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const auto store = std::make_shared<HistoryStore>(library(rows));
    double held = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto workers = std::make_unique<std::pair<Worker, Worker>>();
        auto meaning = std::make_unique<Meaning>(workers->first, workers->second, quillory::Ollama::Endpoint{});
        resetPeak();
        const long before = statusKilobytes("VmRSS");
        state.ResumeTiming();
        meaning->start(store, QString::fromLatin1(model));
        waitFor([&meaning] { return !meaning->isReading(); });
        state.PauseTiming();
        if (meaning->embedded() != static_cast<std::int64_t>(rows) || meaning->trouble()) {
            state.SkipWithError("the library was not read whole");
        }
        held = static_cast<double>(statusKilobytes("VmRSS") - before) / 1024;
        peak = static_cast<double>(statusKilobytes("VmHWM") - before) / 1024;
        meaning.reset();
        workers.reset();
        state.ResumeTiming();
    }
    state.counters["index_MB"] = held;
    state.counters["peak_MB"] = peak;
    state.counters["float_MB"] = static_cast<double>(rows * dimensions * sizeof(float)) / (1024 * 1024);
}

// One library at a time: a model over it with search by meaning read and all history listed,
// the same rows as a plain index, and queries ("q0", ...) that the fake server embeds close to a
// few stored rows, so that the floor and the margin let some through.
struct Loaded {
    std::size_t rows = 0;
    std::unique_ptr<quillory::testing::ModelFixture> fixture;
    std::unique_ptr<quillory::testing::FakeEmbedder> ollama;
    std::unique_ptr<AppModel> app;
    VectorIndex index;
    std::vector<Vector> queries;

    static Loaded& shared() {
        static Loaded loaded;
        return loaded;
    }
    static Loaded& of(std::size_t rows) {
        Loaded& loaded = shared();
        if (loaded.rows != rows) loaded.load(rows);
        return loaded;
    }

    // The model goes while the application object is still there.
    void unload() {
        app.reset();
        ollama.reset();
        fixture.reset();
        index = VectorIndex();
        rows = 0;
    }

    void load(std::size_t count) {
        unload();
        const auto folder = library(count);

        fixture = std::make_unique<quillory::testing::ModelFixture>();
        ollama = std::make_unique<quillory::testing::FakeEmbedder>();
        std::filesystem::create_directory_symlink(folder, fixture->library());
        fixture->ollama = ollama->endpoint();
        // Retention would prune the generated history, which lies far from the fixture's clock.
        fixture->settings->values["retentionDays"] = QStringLiteral("0");
        fixture->settings->values["searchesByMeaning"] = true;
        fixture->settings->values["embeddingModel"] = QString::fromLatin1(model);
        app = std::make_unique<AppModel>(fixture->services());
        waitFor([this] { return app->libraryState() != AppModel::LibraryState::opening && app->meaningIsReady() &&
                                !app->meaning().isReading(); });
        app->setDay(std::nullopt);

        index = Meaning::Vectors::stored(*app->store(), model);
        queries.clear();
        Random random{std::mt19937_64(11)};
        const auto halves = index.halves();
        for (std::size_t q = 0; q < queryCount; ++q) {
            const std::size_t row = (q * 7919) % count;
            std::vector<float> values = random.values();
            for (std::size_t i = 0; i < dimensions; ++i) {
                values[i] = quillory::half::toFloat(halves[row * dimensions + i]) + 0.02f * values[i];
            }
            queries.push_back(Vector(values));
            ollama->setVector("q" + std::to_string(q), std::move(values));
        }
        rows = count;
    }
};

void BM_IndexNearest(benchmark::State& state) {
    Loaded& loaded = Loaded::of(static_cast<std::size_t>(state.range(0)));
    std::size_t q = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        auto matches = loaded.index.nearest(loaded.queries[q++ % queryCount], limit, Meaning::Vectors::floor, margin);
        found += matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_MeaningNearest(benchmark::State& state) {
    Loaded& loaded = Loaded::of(static_cast<std::size_t>(state.range(0)));
    std::size_t q = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        std::optional<std::vector<std::string>> ids;
        [](Meaning& meaning, Vector query, std::optional<std::vector<std::string>>& ids) -> QCoro::Task<> {
            ids = co_await meaning.nearest(std::move(query), limit, margin);
        }(loaded.app->meaning(), loaded.queries[q++ % queryCount], ids);
        waitFor([&ids] { return ids.has_value(); });
        found += ids->size();
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_SearchByMeaning(benchmark::State& state) {
    Loaded& loaded = Loaded::of(static_cast<std::size_t>(state.range(0)));
    AppModel& app = *loaded.app;
    std::size_t q = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.setQuery(QStringLiteral("q%1").arg(q++ % queryCount));
        state.ResumeTiming();
        bool done = false;
        [](AppModel& app, bool& done) -> QCoro::Task<> {
            co_await app.searchByMeaning();
            done = true;
        }(app, done);
        waitFor([&done] { return done; });
        if (!app.listedByMeaning()) state.SkipWithError("the search did not list by meaning");
        listed += app.memories().size();
    }
    state.counters["listed"] = static_cast<double>(listed) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_StartReadsStoredVectors)->Arg(100'000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexNearest)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeaningNearest)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchByMeaning)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexNearest)->Arg(1'000'000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeaningNearest)->Arg(1'000'000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchByMeaning)->Arg(1'000'000)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    Loaded::shared().unload();
    benchmark::Shutdown();
    return 0;
}
