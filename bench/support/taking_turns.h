// Two measured runs of the same iterations, taking turns at going first, so that both meet the
// same load and cache: the benchmark's time is the first's, the second's mean is the counter
// `otherName`, and "ratio" is the first's total over the second's. Each run returns the
// seconds it measured (the part it times may leave out what it readies).
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace quillory::bench {

template <typename Ours, typename Other>
void takingTurns(benchmark::State& state, const std::string& otherName, Ours ours, Other other) {
    double oursTotal = 0;
    double otherTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double oursTime = 0;
        if (oursFirst) {
            oursTime = ours();
            otherTotal += other();
        } else {
            otherTotal += other();
            oursTime = ours();
        }
        oursFirst = !oursFirst;
        oursTotal += oursTime;
        state.SetIterationTime(oursTime);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters[otherName] = otherTotal / iterations * 1000;
    state.counters["ratio"] = otherTotal > 0 ? oursTotal / otherTotal : 0;
}

}  // namespace quillory::bench
