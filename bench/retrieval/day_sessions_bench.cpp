// Regrouping a busy day: the application does it whenever the listed screenshots change.
#include "core/retrieval/day_sessions.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A day of screenshots every 20 seconds with a few pauses, each with a page of screen text.
std::vector<quillory::Memory> busyDay(std::size_t count) {
    static const char* vocabulary[] = {"invoice", "Quarterly", "report", "meeting", "Kubernetes", "deploy",
                                       "the", "and", "2024", "café", "Straße", "naïve", "budget", "Draft",
                                       "review", "pull", "request", "merge", "branch", "ticket", "ÇİÇEK"};
    // A fixed seed builds the same day on every run, so timings stay comparable.
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(vocabulary) - 1);
    std::vector<quillory::Memory> memories;
    double t = 1'718'182'800;
    for (std::size_t i = 0; i < count; ++i) {
        quillory::Memory m;
        m.id = std::to_string(i);
        // Every 97th screenshot follows a 30-minute pause, starting with the first. For example,
        // i=0 adds 1800 seconds, i=1 adds 20, and i=97 adds 1800 again.
        t += i % 97 == 0 ? 1800 : 20;
        m.timestamp = t;
        // Memories whose index is divisible by 3 belong to Terminal and the other two in three to
        // Firefox.
        m.appName = i % 3 ? "Firefox" : "Terminal";
        m.bundleID = i % 3 ? "org.mozilla.firefox" : "org.terminal";
        m.title = "Window " + std::to_string(i % 7);
        // Each memory gets 400 random words, with a full stop after every twelfth.
        for (int w = 0; w < 400; ++w) {
            m.text += vocabulary[pick(rng)];
            m.text += w % 12 == 11 ? ". " : " ";
        }
        memories.push_back(std::move(m));
    }
    return memories;
}

void BM_DaySessions(benchmark::State& state) {
    const auto memories = busyDay(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(quillory::DaySessions::sessions(memories, 600, 3600, 4));
    // Throughput is counted in memories regrouped, 3000 per iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DaySessions)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
