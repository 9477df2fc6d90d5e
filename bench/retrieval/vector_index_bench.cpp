// Top-60 search by meaning over 100,000 and 1,000,000 unit vectors of 768 components, one
// thread. A flat search reads the whole matrix once per query, so its limit is the memory
// bandwidth: each scan is timed beside a plain read of the same bytes in the same iterations
// (taking turns at going first), and "vs_read" is the scan's time over the read's. The half-
// precision index (the application's and the MCP server's copy) reads half the bytes; it is
// also timed beside the float index ("float_ms", "speedup"). FAISS IndexFlatIP on the same rows
// and queries is the outside reference (Debian builds it for baseline x86-64).
#include "core/retrieval/vector_index.h"

#include <benchmark/benchmark.h>
#include <faiss/IndexFlat.h>
#include <omp.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstring>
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

// Reads every byte once with wide loads and almost no work: what a scan of the same bytes
// cannot beat.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx512f"))) std::uint64_t readWide(const std::uint8_t* data, std::size_t bytes) {
    __m512i a = _mm512_setzero_si512(), b = a, c = a, d = a;
    std::size_t i = 0;
    for (; i + 256 <= bytes; i += 256) {
        a = _mm512_xor_si512(a, _mm512_loadu_si512(data + i));
        b = _mm512_xor_si512(b, _mm512_loadu_si512(data + i + 64));
        c = _mm512_xor_si512(c, _mm512_loadu_si512(data + i + 128));
        d = _mm512_xor_si512(d, _mm512_loadu_si512(data + i + 192));
    }
    alignas(64) std::uint64_t folded[8];
    _mm512_store_si512(folded, _mm512_xor_si512(_mm512_xor_si512(a, b), _mm512_xor_si512(c, d)));
    std::uint64_t sum = 0;
    for (const auto word : folded) sum ^= word;
    for (; i < bytes; ++i) sum ^= data[i];
    return sum;
}
#endif

std::uint64_t readPlainly(const void* data, std::size_t bytes) {
    const auto* at = static_cast<const std::uint8_t*>(data);
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx512f")) return readWide(at, bytes);
#endif
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, at + i, 8);
        sum ^= word;
    }
    for (; i < bytes; ++i) sum ^= at[i];
    return sum;
}

double seconds(const auto& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `scan` and the plain read of `bytes` at `data` in the same iterations, taking turns at
// going first; the reported time is the scan's. Returns the scans' total time.
double againstPlainRead(benchmark::State& state, const auto& scan, const void* data, std::size_t bytes,
                      const auto& alongside) {
    double scanned = 0;
    double read = 0;
    bool scanFirst = true;
    for (auto _ : state) {
        const auto readOnce = [&] { read += seconds([&] { benchmark::DoNotOptimize(readPlainly(data, bytes)); }); };
        if (!scanFirst) readOnce();
        const double time = seconds(scan);
        if (scanFirst) readOnce();
        alongside();
        scanFirst = !scanFirst;
        scanned += time;
        state.SetIterationTime(time);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read / iterations * 1000;
    state.counters["vs_read"] = scanned / read;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    return scanned;
}

void searchOurs(benchmark::State& state, float floor, float margin) {
    Data& data = Data::of(static_cast<std::size_t>(state.range(0)));
    std::size_t q = 0;
    againstPlainRead(
        state,
        [&] {
            auto matches = data.index.nearest(data.queries[q++ % queryCount], limit, floor, margin);
            benchmark::DoNotOptimize(matches.data());
        },
        data.index.flat().data(), data.index.flat().size_bytes(), [] {});
}

constexpr float noFloor = -std::numeric_limits<float>::infinity();
constexpr float noMargin = std::numeric_limits<float>::infinity();

// The same work FAISS does: no floor, no margin, the best 60.
void BM_VectorIndexNearest(benchmark::State& state) { searchOurs(state, noFloor, noMargin); }
// As search by meaning asks: floor 0.3, margin 0.08 (random rows rarely pass the floor).
void BM_VectorIndexNearestWithFloor(benchmark::State& state) { searchOurs(state, 0.3f, 0.08f); }

void BM_HalfIndexNearest(benchmark::State& state) {
    Data& data = Data::of(static_cast<std::size_t>(state.range(0)));
    std::size_t q = 0;
    double floats = 0;
    const double scanned = againstPlainRead(
        state,
        [&] {
            auto matches = data.halves.nearest(data.queries[q % queryCount], limit, noFloor, noMargin);
            benchmark::DoNotOptimize(matches.data());
        },
        data.halves.halves().data(), data.halves.halves().size_bytes(),
        [&] {
            floats += seconds([&] {
                auto matches = data.index.nearest(data.queries[q % queryCount], limit, noFloor, noMargin);
                benchmark::DoNotOptimize(matches.data());
            });
            ++q;
        });
    state.counters["float_ms"] = floats / static_cast<double>(state.iterations()) * 1000;
    state.counters["speedup"] = floats / scanned;
}

void BM_FaissIndexFlatIP(benchmark::State& state) {
    omp_set_num_threads(1);
    Data& data = Data::of(static_cast<std::size_t>(state.range(0)));
    std::vector<float> distances(limit);
    std::vector<faiss::Index::idx_t> labels(limit);
    std::size_t q = 0;
    againstPlainRead(
        state,
        [&] {
            data.faiss->search(1, data.queries[q++ % queryCount].values().data(), limit, distances.data(),
                               labels.data());
            benchmark::DoNotOptimize(labels.data());
        },
        data.index.flat().data(), data.index.flat().size_bytes(), [] {});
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
BENCHMARK(BM_VectorIndexNearest)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_HalfIndexNearest)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FaissIndexFlatIP)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VectorIndexNearestWithFloor)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SameResults)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorIndexNearest)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_HalfIndexNearest)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FaissIndexFlatIP)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VectorIndexNearestWithFloor)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
