/*
 * Checks the Vector type, which scales its values to unit length, stores them as two-byte half
 * floats and compares them by cosine similarity, and the half-float conversions it relies on,
 * where fast and portable paths must agree bit for bit.
 */
#include "core/store/half.h"
#include "core/store/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using quillory::Vector;
namespace half = quillory::half;

TEST(Vector, Normalises) {
    // The length of (3, 4) is 5, giving 0.6 and 0.8; an all-zero vector stays zero, and a NaN
    // leaves the other values unscaled.
    EXPECT_EQ(Vector({3, 4}).values(), (std::vector<float>{0.6f, 0.8f}));
    EXPECT_EQ(Vector({0, 0, 0}).values(), (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(Vector(std::vector<float>{}).empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector withNan({nan, 1});
    EXPECT_TRUE(std::isnan(withNan.values()[0]));
    EXPECT_EQ(withNan.values()[1], 1.0f);  // kept as given
}

TEST(Vector, ByteForm) {
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(Vector({1.0f}).data(), (Bytes{0x00, 0x3C}));
    EXPECT_EQ(Vector::unnormalised({-2.0f}).data(), (Bytes{0x00, 0xC0}));
    EXPECT_EQ(Vector({-2.0f}).data(), (Bytes{0x00, 0xBC}));  // scaled to -1 first
    // Two bytes per value, low byte first: 768 values make 1536 bytes.
    EXPECT_EQ(Vector(std::vector<float>(768, 1.0f)).data().size(), 1536u);
    EXPECT_TRUE(Vector().data().empty());

    EXPECT_FALSE(Vector::fromData(Bytes{}));
    // Empty or odd-length bytes cannot be a whole list of halves, so they give no vector.
    EXPECT_FALSE(Vector::fromData(Bytes{0x00, 0x3C, 0x00}));
    const auto one = Vector::fromData(Bytes{0x00, 0x3C});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->values(), std::vector<float>{1.0f});
    // Read back as stored, not renormalised.
    EXPECT_EQ(Vector::fromData(Bytes{0x00, 0x40, 0x00, 0x00})->values(), (std::vector<float>{2.0f, 0.0f}));
}

TEST(Vector, RoundTripLosesPrecisionButNotDirection) {
    std::mt19937 rng(1);
    std::normal_distribution<float> normal;
    std::vector<float> raw(768);
    for (auto& x : raw) x = normal(rng);
    const Vector v(raw);
    const auto back = Vector::fromData(v.data());
    ASSERT_TRUE(back);
    // Half precision changes the values, so exact equality fails, yet the cosine stays within 1e-3
    // of 1.
    EXPECT_FALSE(*back == v);
    EXPECT_NEAR(back->similarity(v), 1.0f, 1e-3f);
}

TEST(Vector, SimilarityAndEquality) {
    // Vectors of different lengths give a similarity of 0 rather than failing.
    EXPECT_EQ(Vector({1, 0, 0}).similarity(Vector({1, 0, 0, 0})), 0.0f);
    EXPECT_FLOAT_EQ(Vector({1, 0}).similarity(Vector({0, 1})), 0.0f);
    EXPECT_FLOAT_EQ(Vector({1, 0}).similarity(Vector({-1, 0})), -1.0f);
    // Equality compares as floats: negative and positive zero match, and NaN never equals itself.
    EXPECT_TRUE(Vector(std::vector<float>{}) == Vector(std::vector<float>{}));
    EXPECT_TRUE(Vector({0.0f, 0.0f}) == Vector({-0.0f, 0.0f}));
    EXPECT_FALSE(Vector({1.0f}) == Vector({1.0f, 0.0f}));
    const Vector withNan({std::numeric_limits<float>::quiet_NaN()});
    EXPECT_FALSE(withNan == withNan);
}

TEST(Half, EveryHalfRoundTrips) {
    // All 65536 bit patterns: both float conversions must agree bitwise, NaNs only in being NaN,
    // and each other value must convert back to its exact bits.
    for (std::uint32_t h = 0; h < 65536; ++h) {
        const auto bits = static_cast<std::uint16_t>(h);
        const float f = half::toFloat(bits);
        const float soft = half::toFloatSoftware(bits);
        ASSERT_TRUE(std::memcmp(&f, &soft, 4) == 0 || (std::isnan(f) && std::isnan(soft))) << h;
        if (std::isnan(f)) {
            EXPECT_TRUE(std::isnan(half::toFloat(half::fromFloat(f))));
            continue;
        }
        ASSERT_EQ(half::fromFloat(f), bits) << h;
        ASSERT_EQ(half::fromFloatSoftware(f), bits) << h;
    }
}

TEST(Half, RoundsToNearestEven) {
    struct Case { float f; std::uint16_t h; };
    // 1 + 1/2048 lies halfway between 1.0 and the next half, 1 + 1/1024, and the tie goes to the
    // even pattern 0x3C00; 65520 lies halfway between the largest half, 65504, and 65536, so it
    // rounds to infinity.
    const Case cases[] = {
        {1.0f + 1.0f / 2048, 0x3C00},            // halfway: ties to even (down)
        {1.0f + 3.0f / 2048, 0x3C02},            // halfway: ties to even (up)
        {1.0f + 1.0f / 2048 + 1e-7f, 0x3C01},    // just above halfway
        {65520.0f, 0x7C00},                      // rounds up to infinity
        {65519.0f, 0x7BFF},
        {5.9604645e-8f, 0x0001},                 // smallest subnormal
        {2.9802322e-8f, 0x0000},                 // half of it: ties to even, zero
        {-0.0f, 0x8000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(half::fromFloat(c.f), c.h) << c.f;
        EXPECT_EQ(half::fromFloatSoftware(c.f), c.h) << c.f;
    }
    // The fast bulk path agrees with the portable one on arbitrary floats.
    std::mt19937 rng(3);
    std::vector<float> floats(4099);
    // Random bit patterns reach every exponent, subnormals and infinities included, for the bulk
    // path to match.
    for (auto& f : floats) {
        std::uint32_t bits = rng();
        std::memcpy(&f, &bits, 4);
    }
    std::vector<std::uint16_t> bulk(floats.size());
    half::fromFloats(floats.data(), bulk.data(), floats.size());
    for (std::size_t i = 0; i < floats.size(); ++i) {
        if (std::isnan(floats[i])) continue;
        ASSERT_EQ(bulk[i], half::fromFloatSoftware(floats[i])) << floats[i];
    }
}
