// Top-60 search by meaning over 100,000 and 1,000,000 unit vectors of 768 components, one
// thread, against FAISS IndexFlatIP on the same rows and queries. Both indexes hold the rows
// as 32-bit floats. The FAISS figures are the reference: ours should stay within 1.25x.
// The half-precision index (the MCP server's copy of the stored vectors) is measured beside.
#include "core/retrieval/vector_index.h"

#include <benchmark/benchmark.h>
#include <faiss/IndexFlat.h>
#include <omp.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using quillory::Vector;
using quillory::VectorIndex;

constexpr std::size_t dimensions = 768;
constexpr std::int64_t limit = 60;
constexpr std::size_t queryCount = 32;

// splitmix64: fast enough to fill a million rows in about a second.
struct Random {
    std::uint64_t state;
    float next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<float>(z >> 40) / static_cast<float>(1 << 23) - 1.0f;
    }
    Vector unitVector() {
        std::vector<float> values(dimensions);
        for (auto& v : values) v = next();
        return Vector(std::move(values));
    }
};

// One data set at a time: a million rows take 3 GB in each float index.
struct Data {
    std::size_t rows = 0;
    VectorIndex index;
    VectorIndex halves{VectorIndex::Precision::half};
    std::unique_ptr<faiss::IndexFlatIP> faiss;
    std::vector<Vector> queries;

    static Data& of(std::size_t rows) {
        static Data data;
        if (data.rows != rows) {
            data.faiss.reset();
            data.index = VectorIndex();
            data.halves = VectorIndex(VectorIndex::Precision::half);
            data.index.reserve(rows, dimensions);
            Random random{rows};
            for (std::size_t i = 0; i < rows; ++i) data.index.add(std::to_string(i), random.unitVector());
            data.halves.reserve(rows, dimensions);
            const auto flat = data.index.flat();
            for (std::size_t i = 0; i < rows; ++i) {
                const float* row = flat.data() + i * dimensions;
                data.halves.add(data.index.ids()[i], Vector::unnormalised({row, row + dimensions}));
            }
            data.faiss = std::make_unique<faiss::IndexFlatIP>(dimensions);
            data.faiss->add(static_cast<faiss::Index::idx_t>(rows), data.index.flat().data());
            data.queries.clear();
            for (std::size_t i = 0; i < queryCount; ++i) data.queries.push_back(random.unitVector());
            data.rows = rows;
        }
        return data;
    }
};

void searchOurs(benchmark::State& state, bool halves, float floor, float margin) {
    Data& data = Data::of(static_cast<std::size_t>(state.range(0)));
    const VectorIndex& index = halves ? data.halves : data.index;
    std::size_t q = 0;
    for (auto _ : state) {
        auto matches = index.nearest(data.queries[q++ % queryCount], limit, floor, margin);
        benchmark::DoNotOptimize(matches.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    const std::size_t bytes = halves ? sizeof(std::uint16_t) : sizeof(float);
    state.SetBytesProcessed(state.iterations() * state.range(0) * static_cast<std::int64_t>(dimensions * bytes));
}

constexpr float noFloor = -std::numeric_limits<float>::infinity();
constexpr float noMargin = std::numeric_limits<float>::infinity();

// The same work FAISS does: no floor, no margin, the best 60.
void BM_VectorIndexNearest(benchmark::State& state) { searchOurs(state, false, noFloor, noMargin); }
// As search by meaning asks: floor 0.3, margin 0.08 (random rows rarely pass the floor).
void BM_VectorIndexNearestWithFloor(benchmark::State& state) { searchOurs(state, false, 0.3f, 0.08f); }
void BM_HalfIndexNearest(benchmark::State& state) { searchOurs(state, true, noFloor, noMargin); }

void BM_FaissIndexFlatIP(benchmark::State& state) {
    omp_set_num_threads(1);
    Data& data = Data::of(static_cast<std::size_t>(state.range(0)));
    std::vector<float> distances(limit);
    std::vector<faiss::Index::idx_t> labels(limit);
    std::size_t q = 0;
    for (auto _ : state) {
        data.faiss->search(1, data.queries[q++ % queryCount].values().data(), limit, distances.data(),
                           labels.data());
        benchmark::DoNotOptimize(labels.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * dimensions * sizeof(float));
}

// Both must find the same rows, or the comparison means nothing (a few queries suffice).
void BM_SameResults(benchmark::State& state) {
    omp_set_num_threads(1);
    Data& data = Data::of(static_cast<std::size_t>(state.range(0)));
    std::vector<float> distances(limit);
    std::vector<faiss::Index::idx_t> labels(limit);
    for (auto _ : state) {
        for (std::size_t q = 0; q < 4; ++q) {
            const Vector& query = data.queries[q];
            data.faiss->search(1, query.values().data(), limit, distances.data(), labels.data());
            const auto ours = data.index.nearest(query, limit, noFloor, noMargin);
            for (std::size_t i = 0; i < ours.size(); ++i) {
                if (ours.size() != labels.size() || ours[i].id != std::to_string(labels[i])) {
                    state.SkipWithError("FAISS and VectorIndex disagree");
                    return;
                }
            }
        }
    }
}

}  // namespace

BENCHMARK(BM_SameResults)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorIndexNearest)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaissIndexFlatIP)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorIndexNearestWithFloor)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfIndexNearest)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameResults)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorIndexNearest)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaissIndexFlatIP)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorIndexNearestWithFloor)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfIndexNearest)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
