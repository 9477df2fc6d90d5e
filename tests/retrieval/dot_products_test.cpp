#include "core/retrieval/dot_products.h"
#include "core/store/half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace quillory {
namespace {

// The documented order, one lane at a time: lane j sums components j, j + 32, ..., fused or
// not, then the lanes combine pairwise.
float modelScore(const float* row, const float* query, std::size_t dimensions, bool fused) {
    float sums[32] = {};
    for (std::size_t i = 0; i < dimensions; ++i) {
        float& sum = sums[i % 32];
        if (fused) {
            sum = std::fma(row[i], query[i], sum);
        } else {
            const float product = row[i] * query[i];
            sum += product;
        }
    }
    for (std::size_t width = 16; width > 0; width /= 2) {
        for (std::size_t j = 0; j < width; ++j) sums[j] += sums[j + width];
    }
    return sums[0];
}

const char* nameOf(DotProductPath path) {
    switch (path) {
    case DotProductPath::portable: return "portable";
    case DotProductPath::vector256: return "256-bit";
    case DotProductPath::vector512: return "512-bit";
    }
    return "?";
}

// Every path this CPU runs gives, to the bit, the sums of the documented order; binary16 rows
// give exactly what floats of the same values give. Lengths with and without a remainder past
// the 32 lanes, row counts that do and do not fill the rows a path takes together.
TEST(DotProductsTest, EveryPathSumsInTheDocumentedOrder) {
    std::mt19937 random(5);
    std::normal_distribution<float> normal;
    for (const std::size_t dimensions : {768u, 100u, 64u, 33u, 32u, 7u, 1u}) {
        for (const std::size_t count : {1u, 2u, 3u, 4u, 5u, 11u}) {
            std::vector<std::uint16_t> halves(count * dimensions);
            for (auto& h : halves) h = half::fromFloat(normal(random) / 8);
            std::vector<float> rows(halves.size());
            half::toFloats(halves.data(), rows.data(), rows.size());
            std::vector<float> query(dimensions);
            for (auto& x : query) x = normal(random) / 8;

            for (const auto path : dotProductPaths()) {
                SCOPED_TRACE(::testing::Message() << nameOf(path) << ", " << count << " rows of " << dimensions);
                std::vector<float> fromFloats(count, NAN);
                std::vector<float> fromHalves(count, NAN);
                dotProducts(path, rows.data(), count, dimensions, query.data(), fromFloats.data());
                dotProducts(path, halves.data(), count, dimensions, query.data(), fromHalves.data());
                for (std::size_t r = 0; r < count; ++r) {
                    const float expected = modelScore(rows.data() + r * dimensions, query.data(), dimensions,
                                                      path != DotProductPath::portable);
                    EXPECT_EQ(fromFloats[r], expected) << "row " << r;
                    EXPECT_EQ(fromHalves[r], expected) << "row " << r;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quillory
