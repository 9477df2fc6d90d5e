#include "core/capture/area_average.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillory {
namespace {

TEST(CappedSize, KeepsAspectNeverEnlargesAndTruncates) {
    struct Case {
        std::int32_t width, height;
        ImageSize expected;
    };
    const Case cases[] = {
        {2560, 1440, {2048, 1152}},
        {3840, 2160, {2048, 1152}},
        {1920, 1080, {1920, 1080}},  // narrower than the cap: untouched
        {2048, 1536, {2048, 1536}},
        {2049, 1000, {2048, 999}},   // 1000 * 2048 / 2049 = 999.51, truncated
        {10000, 1, {2048, 1}},       // never below one row
        {0, 100, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AreaAverage::cappedSize(c.width, c.height, 2048), c.expected) << c.width << "x" << c.height;
}

// The 4 bytes of pixel (x, y).
const std::uint8_t* bytesAt(const ScreenImage& image, int x, int y) {
    return image.pixels.data() + std::size_t(y) * image.stride + std::size_t(x) * 4;
}

// A row of grey pixels (blue = green = red = level).
std::vector<std::uint8_t> greyRow(const std::vector<int>& levels) {
    std::vector<std::uint8_t> row;
    for (int level : levels) row.insert(row.end(), {std::uint8_t(level), std::uint8_t(level), std::uint8_t(level), 0});
    return row;
}

std::vector<int> levelsOf(const ScreenImage& image) {
    std::vector<int> levels;
    for (std::int32_t y = 0; y < image.height; ++y)
        for (std::int32_t x = 0; x < image.width; ++x) {
            const auto* p = bytesAt(image, x, y);
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
            levels.push_back(p[0]);
        }
    return levels;
}

TEST(AreaAverage, EachOutputPixelIsTheMeanOfTheAreaItCovers) {
    struct Case {
        std::vector<int> source;
        std::int32_t outputLength;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{0, 100, 200, 255}, 2, {50, 228}},           // whole pixels: plain pairs (227.5 rounds up)
        {{0, 100, 200, 100, 0}, 4, {20, 140, 140, 20}},  // 1.25 source pixels each: fractions weigh in
        {{10, 20, 30}, 3, {10, 20, 30}},               // same size: a copy
        {{0, 90, 30, 120, 60, 60}, 1, {60}},
    };
    for (const auto& c : cases) {
        const std::int32_t n = std::int32_t(c.source.size());
        // Horizontally along a row, and vertically down a column of the same levels.
        const auto row = greyRow(c.source);
        EXPECT_EQ(levelsOf(AreaAverage::shrink(row.data(), n, 1, row.size(), {c.outputLength, 1})), c.expected);
        EXPECT_EQ(levelsOf(AreaAverage::shrink(row.data(), 1, n, 4, {1, c.outputLength})), c.expected);
    }
}

TEST(AreaAverage, KeepsColoursAndHonoursTheSourceStride) {
    // 5 x 3 pixels of one colour, rows padded with 12 bytes of noise that must not leak in.
    const std::size_t stride = 5 * 4 + 12;
    std::vector<std::uint8_t> source(stride * 3, 0xEE);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* p = source.data() + y * stride + x * 4;
            p[0] = 20, p[1] = 50, p[2] = 200, p[3] = 0;
        }
    for (ImageSize to : {ImageSize{5, 3}, ImageSize{4, 2}, ImageSize{1, 1}}) {
        const ScreenImage image = AreaAverage::shrink(source.data(), 5, 3, stride, to);
        ASSERT_EQ(image.width, to.width);
        ASSERT_EQ(image.height, to.height);
        for (std::int32_t y = 0; y < to.height; ++y)
            for (std::int32_t x = 0; x < to.width; ++x) {
                const auto* p = bytesAt(image, x, y);
                EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{20, 50, 200}))
                    << to.width << "x" << to.height << " at " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace quillory
