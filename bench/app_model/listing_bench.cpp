// AppModel::refresh() on a generated library of 1,000,000 memories with the main window shown,
// for a common word, a day and an application, each beside the store calls that refresh
// makes (the list with its probe row, the totals and, for a word or an application, the day
// counts) run directly on the same store. The reported time is the model's; "store_ms" is
// the direct time and "overhead_pct" what the model adds on top of it: the hop to the store's
// worker and back, the check that the reading is still the newest, and publishing the list
// with what is derived from it. "gui_ms" is the part of it spent on the GUI thread.
//
// Each iteration refreshes with unchanged filters, as every capture does. The library is made
// once and kept in $QUILLORY_BENCH_DIR (default: the temporary folder); QUILLORY_BENCH_SIZES
// (e.g. "100000") chooses other sizes.
#include "app/model/app_model.h"
#include "core/time/local_calendar.h"
#include "store/library_generator.h"
#include "support/app/model_fixture.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace {

using quillory::AppModel;
using quillory::HistoryStore;
using quillory::testing::ModelFixture;

std::filesystem::path libraryFolder(std::size_t count) {
    const char* dir = std::getenv("QUILLORY_BENCH_DIR");
    const std::filesystem::path base =
        dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path() / "quillory-bench";
    const auto folder = base / ("library-" + std::to_string(count));
    quillory::bench::generatedLibrary(folder, count);
    return folder;
}

// A model over the generated library with its main window shown; it keeps everything.
struct ShownModel {
    explicit ShownModel(std::size_t count) {
        fixture.settings->values["retentionDays"] = QStringLiteral("0");
        auto services = fixture.services();
        services.library = libraryFolder(count);
        model = std::make_unique<AppModel>(std::move(services));
        fixture.settle(*model);
        model->workspaceAppeared();
        fixture.settle(*model);
    }
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

// CPU time of the calling thread.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void wait(const QCoro::Task<>& task) {
    while (!task.isReady()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Filters {
    QString query;
    std::optional<double> day;
    std::optional<std::string> app;
};

void refresh(benchmark::State& state, const Filters& filters) {
    ShownModel shown(static_cast<std::size_t>(state.range(0)));
    AppModel& model = *shown.model;
    model.setQuery(filters.query);
    model.setDay(filters.day);
    model.setAppFilter(filters.app);
    // The first reading of new filters; the timed ones read them again.
    wait(model.refresh());

    // What a refresh with unchanged filters asks of the store.
    const int base = filters.day ? 20000 : 1500;
    const int limit = std::min(std::max(static_cast<int>(model.memories().size()), base) + 100, 20100);
    const std::string query = filters.query.toStdString();
    const bool countsDays = !query.empty() || filters.app;
    HistoryStore& store = *model.store();
    const auto direct = [&] {
        benchmark::DoNotOptimize(store.fetch(query, filters.day, filters.app, limit + 1, true));
        benchmark::DoNotOptimize(store.stats());
        if (countsDays) benchmark::DoNotOptimize(store.dayCounts(query, filters.app));
    };
    const auto ours = [&] { wait(model.refresh()); };

    using Clock = std::chrono::steady_clock;
    const auto timed = [](const auto& run) {
        const auto start = Clock::now();
        run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double oursTotal = 0;
    double directTotal = 0;
    double guiTotal = 0;
    std::int64_t turn = 0;
    for (auto _ : state) {
        // Taking turns at going first, both meet the same cache.
        const bool oursFirst = turn++ % 2 == 0;
        if (!oursFirst) directTotal += timed(direct);
        const double guiBefore = threadSeconds();
        const double oursTime = timed(ours);
        guiTotal += threadSeconds() - guiBefore;
        if (oursFirst) directTotal += timed(direct);
        oursTotal += oursTime;
        state.SetIterationTime(oursTime);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["listed"] = static_cast<double>(model.memories().size());
    state.counters["store_ms"] = directTotal / iterations * 1000;
    state.counters["overhead_pct"] = directTotal > 0 ? (oursTotal / directTotal - 1) * 100 : 0;
    // The GUI thread sleeps while the store works: its own time is the model's work there.
    state.counters["gui_ms"] = guiTotal / iterations * 1000;
}

void BM_RefreshCommonWord(benchmark::State& state) { refresh(state, {QStringLiteral("invoice"), std::nullopt, std::nullopt}); }

void BM_RefreshDay(benchmark::State& state) {
    const double day = quillory::Calendar().startOfDay(quillory::bench::generatedEnd - 3 * 86400);
    refresh(state, {QString(), day, std::nullopt});
}

void BM_RefreshApp(benchmark::State& state) { refresh(state, {QString(), std::nullopt, std::string("Slack")}); }

void sizes(benchmark::internal::Benchmark* benchmark) {
    const char* chosen = std::getenv("QUILLORY_BENCH_SIZES");
    std::istringstream in(chosen && *chosen ? chosen : "1000000");
    for (long long n; in >> n;) benchmark->Arg(n);
    benchmark->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK(BM_RefreshCommonWord)->Apply(sizes);
BENCHMARK(BM_RefreshDay)->Apply(sizes);
BENCHMARK(BM_RefreshApp)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    // Day boundaries depend on the zone; measure in a fixed one.
    quillory::ScopedTimeZone zone("Europe/Berlin");
    // The direct calls run here at the store worker's lower priority, so that a busy machine
    // slows both sides alike and the difference stays the model's own.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
