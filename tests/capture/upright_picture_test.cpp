// Standing a copied buffer the way the person sees it: each of the eight turns of an output on a
// picture of two rows of three, with rows bottom up and bytes red first, and which buffer sizes
// can show an output of a given logical size.
#include "core/capture/upright_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quillory {
namespace {

// Six pixels told apart by every byte but the unused fourth: blue, green, red differ.
std::uint32_t pixel(char name) {
    const auto n = std::uint32_t(name - 'A' + 1);
    return n | (n + 0x10) << 8 | (n + 0x20) << 16;
}

std::uint32_t redFirst(std::uint32_t p) { return (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16); }

// A picture from rows of letters, each a pixel; `stride` leaves padding after each row.
ScreenImage picture(const std::vector<std::string>& rows, bool swapped = false, std::size_t padding = 0) {
    ScreenImage image;
    image.height = int(rows.size());
    image.width = int(rows.front().size());
    image.stride = std::size_t(image.width) * 4 + padding;
    image.pixels.assign(image.stride * rows.size(), 0xee);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const std::uint32_t p = swapped ? redFirst(pixel(rows[y][x])) : pixel(rows[y][x]);
            std::memcpy(image.pixels.data() + y * image.stride + x * 4, &p, 4);
        }
    return image;
}

// The letters of a blue-green-red picture, row by row; '?' for a pixel that is none of them.
std::vector<std::string> letters(const ScreenImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p;
            std::memcpy(&p, image.pixels.data() + std::size_t(y) * image.stride + std::size_t(x) * 4, 4);
            char found = '?';
            for (char c = 'A'; c <= 'F'; ++c)
                if ((p & 0xffffffu) == pixel(c)) found = c;
            row += found;
        }
        rows.push_back(row);
    }
    return rows;
}

// What the person sees: two rows of three.
const std::vector<std::string> seen{"ABC", "DEF"};

struct Turn {
    OutputTransform transform;
    const char* name;
    std::vector<std::string> buffer;  // `seen` as the output's buffer holds it
};

// Rotations are counter-clockwise; a flipped one is mirrored left to right, then rotated.
const Turn turns[] = {
    {OutputTransform::normal, "normal", {"ABC", "DEF"}},
    {OutputTransform::rotated90, "90", {"CF", "BE", "AD"}},
    {OutputTransform::rotated180, "180", {"FED", "CBA"}},
    {OutputTransform::rotated270, "270", {"DA", "EB", "FC"}},
    {OutputTransform::flipped, "flipped", {"CBA", "FED"}},
    {OutputTransform::flipped90, "flipped-90", {"AD", "BE", "CF"}},
    {OutputTransform::flipped180, "flipped-180", {"DEF", "ABC"}},
    {OutputTransform::flipped270, "flipped-270", {"FC", "EB", "DA"}},
};

TEST(UprightPicture, EachTurnOfTheBufferStandsAsThePersonSeesIt) {
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.name);
        for (const bool swapped : {false, true})
            for (const bool bottomUp : {false, true}) {
                SCOPED_TRACE(std::string(swapped ? "red first" : "blue first") + (bottomUp ? ", bottom up" : ""));
                std::vector<std::string> rows = t.buffer;
                if (bottomUp) rows.assign(t.buffer.rbegin(), t.buffer.rend());
                const ScreenImage buffer = picture(rows, swapped, 8);
                const ScreenImage upright = UprightPicture::turn(buffer.view(), {t.transform, bottomUp, swapped});
                EXPECT_EQ(letters(upright), seen);
                EXPECT_EQ(upright.stride, std::size_t(upright.width) * 4);
                EXPECT_TRUE(upright.view().isValid());
            }
    }
}

// Larger than one tile each way and no multiple of it, so that the edges of the tiles are
// crossed: each pixel lands where a quarter turn back puts it.
TEST(UprightPicture, APictureOfManyTilesIsTurnedWhole) {
    constexpr int width = 70, height = 45;
    ScreenImage buffer;  // a portrait buffer for a landscape picture turned by 90
    buffer.width = height;
    buffer.height = width;
    buffer.stride = std::size_t(buffer.width) * 4;
    buffer.pixels.resize(buffer.stride * std::size_t(buffer.height));
    for (int y = 0; y < buffer.height; ++y)
        for (int x = 0; x < buffer.width; ++x) {
            const std::uint32_t value = std::uint32_t(y * 1000 + x);
            std::memcpy(buffer.pixels.data() + std::size_t(y) * buffer.stride + std::size_t(x) * 4, &value, 4);
        }
    const ScreenImage upright = UprightPicture::turn(buffer.view(), {OutputTransform::rotated90, false, false});
    ASSERT_EQ(upright.width, width);
    ASSERT_EQ(upright.height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t value;
            std::memcpy(&value, upright.pixels.data() + std::size_t(y) * upright.stride + std::size_t(x) * 4, 4);
            // Seen (x, y) lies at buffer column y, row width - 1 - x.
            wrong += value != std::uint32_t((width - 1 - x) * 1000 + y);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(UprightPicture, OnlyTheEightKnownTransformsAreTaken) {
    for (std::uint32_t value = 0; value < 8; ++value) {
        const auto transform = UprightPicture::transformOf(value);
        ASSERT_TRUE(transform) << value;
        EXPECT_EQ(std::uint32_t(*transform), value);
        EXPECT_EQ(UprightPicture::swapsSides(*transform), value % 2 == 1) << value;
    }
    EXPECT_FALSE(UprightPicture::transformOf(8));
    EXPECT_FALSE(UprightPicture::transformOf(0xffffffffu));
}

TEST(UprightPicture, ABufferFitsAnOutputOnlyWhenTheTurnGivesItTheOutputsAspect) {
    struct Case {
        const char* name;
        int width, height;  // of the buffer
        OutputTransform transform;
        double logicalWidth, logicalHeight;
        bool fits;
    };
    const Case cases[] = {
        {"landscape, not turned", 1920, 1080, OutputTransform::normal, 1920, 1080, true},
        {"portrait: the buffer lies on its side", 1920, 1080, OutputTransform::rotated90, 1080, 1920, true},
        {"flipped and turned a quarter", 1920, 1080, OutputTransform::flipped270, 1080, 1920, true},
        {"upside down keeps the sides", 1920, 1080, OutputTransform::rotated180, 1920, 1080, true},
        {"scale 2", 1920, 1080, OutputTransform::rotated90, 540, 960, true},
        {"scale 1.5, the logical size rounded", 2560, 1440, OutputTransform::rotated270, 960, 1707, true},
        {"a turn the logical size has not caught up with", 1920, 1080, OutputTransform::rotated90, 1920, 1080, false},
        {"a logical size turned, the transform not", 1920, 1080, OutputTransform::normal, 1080, 1920, false},
        {"another aspect altogether", 1920, 1080, OutputTransform::normal, 1920, 1200, false},
        {"no logical size", 1920, 1080, OutputTransform::normal, 0, 0, false},
        {"no buffer", 0, 0, OutputTransform::normal, 1920, 1080, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UprightPicture::fits(c.width, c.height, c.transform, c.logicalWidth, c.logicalHeight), c.fits)
            << c.name;
}

}  // namespace
}  // namespace quillory
