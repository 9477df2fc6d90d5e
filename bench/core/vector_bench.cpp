/*
 * Times the conversions a stored 768-value vector goes through: half-precision values widened back
 * to floats, and a Vector turned into its byte form and rebuilt from that form. Each benchmark
 * builds its input once, outside the timed loop, from normally distributed values with a fixed
 * seed, and times only the conversion.
 */
#include "core/store/half.h"
#include "core/store/vector.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

std::vector<float> randomValues(std::size_t n) {
    std::mt19937 rng(7);
    std::normal_distribution<float> normal;
    std::vector<float> v(n);
    for (auto& x : v) x = normal(rng);
    return v;
}

// Reading stored vectors back: 768 halves per memory, hundreds of thousands of memories.
void BM_HalvesToFloats(benchmark::State& state) {
    const auto floats = randomValues(768);
    std::vector<std::uint16_t> halves(768);
    quillory::half::fromFloats(floats.data(), halves.data(), halves.size());
    std::vector<float> out(768);
    for (auto _ : state) {
        quillory::half::toFloats(halves.data(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    // Items processed counts values, not vectors, so the reported rate is halves per second.
    state.SetItemsProcessed(state.iterations() * 768);
}
BENCHMARK(BM_HalvesToFloats);

void BM_VectorFromData(benchmark::State& state) {
    // The bytes come from data() of a Vector built once, so fromData is timed on the byte form it
    // reads back.
    const auto bytes = quillory::Vector(randomValues(768)).data();
    for (auto _ : state) benchmark::DoNotOptimize(quillory::Vector::fromData(bytes));
}
BENCHMARK(BM_VectorFromData);

void BM_VectorData(benchmark::State& state) {
    const quillory::Vector vector(randomValues(768));
    for (auto _ : state) benchmark::DoNotOptimize(vector.data());
}
BENCHMARK(BM_VectorData);

}  // namespace

BENCHMARK_MAIN();
