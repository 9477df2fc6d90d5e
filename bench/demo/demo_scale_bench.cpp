// The generated library of `quillory --demo --snapshot-scale N`: how long seeding takes per
// screenshot on a real disk (and so for a million), and what the first refresh after it reads
// from a library of a million of its screenshots.
//
// Seeding saves every screenshot as its own flushed file, so a million take about 40 GB and a
// few milliseconds each on a disk: the seeding run saves QUILLORY_SCALE_SEED_COUNT screenshots
// (2,000 unless set) and projects the million from them. The million rows for the refresh
// are written straight into the database (no picture files, which a refresh never opens)
// once, and kept in $QUILLORY_BENCH_DIR (default: the temporary folder).
#include "app/model/scale_library.h"
#include "core/store/history_store_testing.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace quillory;

constexpr std::int64_t million = 1'000'000;
constexpr double interval = 30;
// Noon of a fixed day, so that a kept library's today stays the same.
constexpr double generatedNow = 1796126400;  // 2026-12-01 12:00 UTC
constexpr int firstRefreshLimit = 20'000 + 1;

fs::path benchFolder() {
    const char* dir = std::getenv("QUILLORY_BENCH_DIR");
    return dir && *dir ? fs::path(dir) : fs::temp_directory_path() / "quillory-bench";
}

void BM_ScaleSeeding(benchmark::State& state) {
    const char* chosen = std::getenv("QUILLORY_SCALE_SEED_COUNT");
    const std::int64_t count = chosen ? std::atoll(chosen) : 2'000;
    ImageProcessor processor;
    const fs::path folder = benchFolder() / "scale-seeding";
    // Drawing, encoding and reading the one picture, paid once whatever the count.
    double once = 0;
    {
        fs::remove_all(folder);
        HistoryStore empty(folder);
        const auto started = std::chrono::steady_clock::now();
        ScaleLibrary::seed(empty, processor, 0, interval, generatedNow, 1);
        once = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        auto store = std::make_unique<HistoryStore>(folder);
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        const auto summary = ScaleLibrary::seed(*store, processor, count, interval, generatedNow, 1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!summary || summary->saved != count) state.SkipWithError("seeding stopped early");
    }
    fs::remove_all(folder);
    const double perScreenshot =
        (seconds / static_cast<double>(state.iterations()) - once) / static_cast<double>(std::max<std::int64_t>(count, 1));
    state.counters["screenshots"] = static_cast<double>(count);
    state.counters["picture_s"] = once;
    state.counters["ms_per_screenshot"] = perScreenshot * 1e3;
    state.counters["million_projected_s"] = once + perScreenshot * million;
}
BENCHMARK(BM_ScaleSeeding)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The million screenshots of --snapshot-scale 1000000, made by the same generator.
HistoryStore& millionLibrary() {
    static std::unique_ptr<HistoryStore> store;
    if (store) return *store;
    const fs::path folder = benchFolder() / "scale-library-1000000";
    store = std::make_unique<HistoryStore>(folder);
    if (store->stats().count == million) return *store;
    store->deleteAll();
    ScaleLibrary::Generator generator(million, interval, generatedNow, 1, 40'000);
    std::vector<Memory> batch;
    while (auto memory = generator.next()) {
        batch.push_back(std::move(*memory));
        if (batch.size() == 20'000) {
            HistoryStoreTesting::insert(*store, batch);
            batch.clear();
        }
    }
    HistoryStoreTesting::insert(*store, batch);
    return *store;
}

// A start-up refresh with the main window open: today's screenshots with their text, at the
// listing's largest limit plus its probe row, then the totals.
void BM_FirstRefreshList(benchmark::State& state) {
    HistoryStore& store = millionLibrary();
    const double today = Calendar().startOfDay(generatedNow);
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto memories = store.fetch("", today, std::nullopt, firstRefreshLimit, true);
        const auto stats = store.stats();
        listed = memories.size();
        benchmark::DoNotOptimize(stats);
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_FirstRefreshList)->Unit(benchmark::kMillisecond);

// A start-up refresh with no main window: the totals only.
void BM_FirstRefreshTotals(benchmark::State& state) {
    HistoryStore& store = millionLibrary();
    for (auto _ : state) benchmark::DoNotOptimize(store.stats());
}
BENCHMARK(BM_FirstRefreshTotals)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The sample picture is drawn with fonts, which need a GUI application; no display is used.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
