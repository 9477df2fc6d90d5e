/*
 * Computes one query's dot product with each of many rows stored back to back, as floats or
 * binary16, using a portable loop or AVX2 or AVX-512 loops according to what the CPU reports.
 * Every path sums a row in the same 32 lanes and finishes with the same pairwise combination. The
 * portable code keeps the lanes in an array, while the vector code keeps them in two 512-bit or
 * four 256-bit registers and reduces them with shuffles in that same order. Rows whose length is
 * not a multiple of 32 spill their lanes to memory for the tail. The path is probed once, on first
 * use, and cached.
 */
#include "core/retrieval/dot_products.h"

#include "core/store/half.h"

#include <cmath>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Defined only for x86-64 under a GCC-compatible compiler; elsewhere only the portable loops are
// built, and every path request falls through to them.
#define QUILLORY_X86 1
#endif

namespace quillory {

namespace {

// Shared by every path. The vector loops hard-code it as two 16-float or four 8-float registers,
// and changing it changes the order of the sums and so the scores.
constexpr std::size_t lanes = 32;

// The pairwise combination of the 32 lane sums.
float combined(float* sums) {
    // Halves the active width on each pass (16, 8, 4, 2, 1) and adds the upper part onto the
    // lower. This overwrites `sums` and leaves the total in lane 0.
    for (std::size_t width = lanes / 2; width > 0; width /= 2) {
        for (std::size_t j = 0; j < width; ++j) sums[j] += sums[j + width];
    }
    return sums[0];
}

// Written as independent lanes so that the compiler may vectorise them without reassociating.
void portableRows(const float* rows, std::size_t count, std::size_t dimensions, const float* query, float* scores) {
    // The largest multiple of 32 not above dimensions. For 100 dimensions it is 96, and components
    // 96 to 99 go to lanes 0 to 3 below.
    const std::size_t whole = dimensions - dimensions % lanes;
    for (std::size_t r = 0; r < count; ++r) {
        const float* row = rows + r * dimensions;
        // Zeroed for each row. Lanes that the tail never reaches stay zero and add nothing to the
        // combination.
        float sums[lanes] = {};
        for (std::size_t i = 0; i < whole; i += lanes) {
            for (std::size_t j = 0; j < lanes; ++j) sums[j] += row[i + j] * query[i + j];
        }
        for (std::size_t i = whole; i < dimensions; ++i) sums[i - whole] += row[i] * query[i];
        scores[r] = combined(sums);
    }
}

// Widens each row into one reused scratch buffer and scores it as a one-row float call. Converting
// binary16 to float is exact, so a half row scores exactly like the same values held as floats.
void portableRows(const std::uint16_t* rows, std::size_t count, std::size_t dimensions, const float* query,
                  float* scores) {
    std::vector<float> row(dimensions);
    for (std::size_t r = 0; r < count; ++r) {
        half::toFloats(rows + r * dimensions, row.data(), dimensions);
        portableRows(row.data(), 1, dimensions, query, scores + r);
    }
}

#ifdef QUILLORY_X86

// Rows stream from memory. A row of binary16 takes several instructions per cache line, which
// leaves too few reads in flight for the hardware prefetcher alone: each span of 32 components
// asks for the lines this far ahead as well.
constexpr std::uintptr_t prefetchDistance = 8192;

template <typename Element>
inline void prefetchAhead(const Element* at) {
    // Kept as an integer because the target can lie past the end of the rows. A prefetch is only a
    // hint and does not fault.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at) + prefetchDistance;
    // One prefetch per 64-byte line of 32 components: two for floats (128 bytes) and one for
    // halves (64 bytes).
    for (std::size_t line = 0; line < lanes * sizeof(Element); line += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(address + line), _MM_HINT_T0);
    }
}

// Reads one component as a float, so the remainder loop serves both element types.
float component(const float* at) { return *at; }
float component(const std::uint16_t* at) { return half::toFloat(*at); }

// The last lanes of a row whose length is not a multiple of 32, then the combination. `sums`
// holds the 32 lane sums of the whole part.
template <typename Element>
__attribute__((target("fma"))) float withRemainder(float* sums, const Element* row, const float* query,
                                                   std::size_t whole, std::size_t dimensions) {
    // Tail component i lands in lane i - whole, the lane the portable path uses. The fused
    // multiply-add matches the rounding of the vector loops.
    for (std::size_t i = whole; i < dimensions; ++i) {
        sums[i - whole] = std::fma(component(row + i), query[i], sums[i - whole]);
    }
    return combined(sums);
}

// Lanes 0-3 of the combination: j += j + 2, then lane 0 += lane 1.
__attribute__((target("sse3"))) inline float combined4(__m128 sums) {
    // Adds lanes 2 and 3 onto lanes 0 and 1.
    sums = _mm_add_ps(sums, _mm_movehl_ps(sums, sums));
    // movehdup puts lane 1 beside lane 0, so the scalar add gives lane 0 + lane 1.
    return _mm_cvtss_f32(_mm_add_ss(sums, _mm_movehdup_ps(sums)));
}

// --- 512-bit vectors: lanes 0-15 and 16-31 in two registers per row ---

// GCC 12 takes the undefined fill of some AVX-512 intrinsics for an uninitialised variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

__attribute__((target("avx512f"))) inline __m512 load16(const float* at) { return _mm512_loadu_ps(at); }
// Converts 16 halves from one 256-bit load, exactly, so both element types feed identical sums.
__attribute__((target("avx512f"))) inline __m512 load16(const std::uint16_t* at) {
    return _mm512_cvtph_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

template <typename Element>
__attribute__((target("avx512f,fma"))) inline float finish512(__m512 low, __m512 high, const Element* row,
                                                              const float* query, std::size_t whole,
                                                              std::size_t dimensions) {
    // With no tail, the lanes never touch memory. low + high is the j += j + 16 step, the two
    // 256-bit halves give j += j + 8, the two 128-bit halves give j += j + 4, and combined4
    // finishes, exactly the order of combined.
    if (whole == dimensions) {
        const __m512 s = _mm512_add_ps(low, high);
        const __m256 t = _mm256_add_ps(_mm512_castps512_ps256(s),
                                       _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(s), 1)));
        return combined4(_mm_add_ps(_mm256_castps256_ps128(t), _mm256_extractf128_ps(t, 1)));
    }
    // Otherwise the lanes are stored in order, 0-15 then 16-31, so the tail can add to them by
    // index.
    alignas(64) float sums[lanes];
    _mm512_store_ps(sums, low);
    _mm512_store_ps(sums + 16, high);
    return withRemainder(sums, row, query, whole, dimensions);
}

// Four rows at a time share each load of the query.
template <typename Element>
__attribute__((target("avx512f,fma"))) void rows512(const Element* rows, std::size_t count, std::size_t dimensions,
                                                    const float* query, float* scores) {
    constexpr std::size_t together = 4;
    const std::size_t whole = dimensions - dimensions % lanes;
    std::size_t r = 0;
    // Each step of i loads 32 query components once and uses them for all four rows, keeping eight
    // accumulators in registers.
    for (; r + together <= count; r += together) {
        const Element* row = rows + r * dimensions;
        __m512 low[together];
        __m512 high[together];
#pragma GCC unroll 4
        for (std::size_t k = 0; k < together; ++k) low[k] = high[k] = _mm512_setzero_ps();
        for (std::size_t i = 0; i < whole; i += lanes) {
            const __m512 q0 = _mm512_loadu_ps(query + i);
            const __m512 q1 = _mm512_loadu_ps(query + i + 16);
#pragma GCC unroll 4
            for (std::size_t k = 0; k < together; ++k) {
                // Prefetched per row, because the four rows lie `dimensions` components apart in
                // memory.
                prefetchAhead(row + k * dimensions + i);
                low[k] = _mm512_fmadd_ps(load16(row + k * dimensions + i), q0, low[k]);
                high[k] = _mm512_fmadd_ps(load16(row + k * dimensions + i + 16), q1, high[k]);
            }
        }
#pragma GCC unroll 4
        for (std::size_t k = 0; k < together; ++k) {
            scores[r + k] = finish512(low[k], high[k], row + k * dimensions, query, whole, dimensions);
        }
    }
    // The last count % 4 rows (2 of 10, say) take the same loop one row at a time.
    for (; r < count; ++r) {
        const Element* row = rows + r * dimensions;
        __m512 low = _mm512_setzero_ps();
        __m512 high = _mm512_setzero_ps();
        for (std::size_t i = 0; i < whole; i += lanes) {
            prefetchAhead(row + i);
            low = _mm512_fmadd_ps(load16(row + i), _mm512_loadu_ps(query + i), low);
            high = _mm512_fmadd_ps(load16(row + i + 16), _mm512_loadu_ps(query + i + 16), high);
        }
        scores[r] = finish512(low, high, row, query, whole, dimensions);
    }
}

#pragma GCC diagnostic pop

// --- 256-bit vectors: lanes 0-7, 8-15, 16-23 and 24-31 in four registers per row ---

__attribute__((target("avx2"))) inline __m256 load8(const float* at) { return _mm256_loadu_ps(at); }
__attribute__((target("avx2,f16c"))) inline __m256 load8(const std::uint16_t* at) {
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

template <typename Element>
__attribute__((target("avx2,fma"))) inline float finish256(const __m256* sums8, const Element* row,
                                                           const float* query, std::size_t whole,
                                                           std::size_t dimensions) {
    if (whole == dimensions) {
        // (0 + 2) and (1 + 3) add lanes 16-31 onto 0-15, the j += j + 16 step. Their sum then adds
        // 8-15 onto 0-7, the j += j + 8 step.
        const __m256 t = _mm256_add_ps(_mm256_add_ps(sums8[0], sums8[2]), _mm256_add_ps(sums8[1], sums8[3]));
        return combined4(_mm_add_ps(_mm256_castps256_ps128(t), _mm256_extractf128_ps(t, 1)));
    }
    alignas(32) float sums[lanes];
    // Register k holds lanes 8k to 8k + 7, so storing them in order keeps lane index equal to
    // array index.
    for (std::size_t k = 0; k < 4; ++k) _mm256_store_ps(sums + 8 * k, sums8[k]);
    return withRemainder(sums, row, query, whole, dimensions);
}

// Two rows at a time: eight sums in flight keep both multiply-add units busy.
template <typename Element>
__attribute__((target("avx2,fma,f16c"))) void rows256(const Element* rows, std::size_t count,
                                                      std::size_t dimensions, const float* query, float* scores) {
    constexpr std::size_t together = 2;
    const std::size_t whole = dimensions - dimensions % lanes;
    std::size_t r = 0;
    for (; r + together <= count; r += together) {
        const Element* row = rows + r * dimensions;
        __m256 sums[together][4];
#pragma GCC unroll 8
        for (std::size_t k = 0; k < together * 4; ++k) sums[k / 4][k % 4] = _mm256_setzero_ps();
        for (std::size_t i = 0; i < whole; i += lanes) {
#pragma GCC unroll 2
            // Both rows are prefetched once per 32 components, before their four loads.
            for (std::size_t k = 0; k < together; ++k) prefetchAhead(row + k * dimensions + i);
#pragma GCC unroll 4
            for (std::size_t part = 0; part < 4; ++part) {
                const __m256 q = _mm256_loadu_ps(query + i + 8 * part);
#pragma GCC unroll 2
                for (std::size_t k = 0; k < together; ++k) {
                    sums[k][part] = _mm256_fmadd_ps(load8(row + k * dimensions + i + 8 * part), q, sums[k][part]);
                }
            }
        }
#pragma GCC unroll 2
        for (std::size_t k = 0; k < together; ++k) {
            scores[r + k] = finish256(sums[k], row + k * dimensions, query, whole, dimensions);
        }
    }
    // A final odd row uses four accumulators of its own.
    for (; r < count; ++r) {
        const Element* row = rows + r * dimensions;
        __m256 sums[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        for (std::size_t i = 0; i < whole; i += lanes) {
            prefetchAhead(row + i);
#pragma GCC unroll 4
            for (std::size_t part = 0; part < 4; ++part) {
                sums[part] =
                    _mm256_fmadd_ps(load8(row + i + 8 * part), _mm256_loadu_ps(query + i + 8 * part), sums[part]);
            }
        }
        scores[r] = finish256(sums, row, query, whole, dimensions);
    }
}

// The 256-bit loops also fuse multiply-adds and convert halves, so all three features are
// required.
bool offers256() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
}

#endif

template <typename Element>
void dispatch(DotProductPath path, const Element* rows, std::size_t count, std::size_t dimensions,
              const float* query, float* scores) {
    // Any path not compiled here falls to the portable loops.
    switch (path) {
#ifdef QUILLORY_X86
    case DotProductPath::vector512: return rows512(rows, count, dimensions, query, scores);
    case DotProductPath::vector256: return rows256(rows, count, dimensions, query, scores);
#endif
    default: return portableRows(rows, count, dimensions, query, scores);
    }
}

DotProductPath fastestPath() {
    // A function-local static, so it is initialised once and safely across threads. Paths are
    // appended in rising width, so the last one is the widest this CPU offers.
    static const DotProductPath path = dotProductPaths().back();
    return path;
}

}  // namespace

std::vector<DotProductPath> dotProductPaths() {
    std::vector<DotProductPath> paths{DotProductPath::portable};
#ifdef QUILLORY_X86
    // Fills the feature data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    if (offers256()) paths.push_back(DotProductPath::vector256);
    if (__builtin_cpu_supports("avx512f")) paths.push_back(DotProductPath::vector512);
#endif
    return paths;
}

// The four entry points differ only in element type and in whether the path is chosen here or by
// the caller.
void dotProducts(const float* rows, std::size_t count, std::size_t dimensions, const float* query, float* scores) {
    dispatch(fastestPath(), rows, count, dimensions, query, scores);
}

void dotProducts(const std::uint16_t* rows, std::size_t count, std::size_t dimensions, const float* query,
                 float* scores) {
    dispatch(fastestPath(), rows, count, dimensions, query, scores);
}

void dotProducts(DotProductPath path, const float* rows, std::size_t count, std::size_t dimensions,
                 const float* query, float* scores) {
    dispatch(path, rows, count, dimensions, query, scores);
}

void dotProducts(DotProductPath path, const std::uint16_t* rows, std::size_t count, std::size_t dimensions,
                 const float* query, float* scores) {
    dispatch(path, rows, count, dimensions, query, scores);
}

}  // namespace quillory
