// Covering our windows in a picture of a display: the area is scaled from the displays'
// coordinates to the picture's pixels, and any pixel it touches is covered.
#include "core/capture/screen_cover.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

constexpr std::uint8_t paper = 0xee;

ScreenImage blank(int width, int height) {
    ScreenImage image;
    image.width = width;
    image.height = height;
    image.stride = std::size_t(width) * 4;
    image.pixels.assign(image.stride * std::size_t(height), paper);
    return image;
}

bool covered(const ScreenImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.data() + std::size_t(y) * image.stride + std::size_t(x) * 4;
    return p[0] == ScreenSource::coverBlue && p[1] == ScreenSource::coverGreen && p[2] == ScreenSource::coverRed;
}

// The covered pixels as a rectangle; empty when none is covered.
ScreenRect coveredArea(const ScreenImage& image) {
    int left = image.width, top = image.height, right = 0, bottom = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (covered(image, x, y)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    if (right == 0) return {};
    return {double(left), double(top), double(right - left), double(bottom - top)};
}

TEST(ScreenCover, TheAreaIsScaledToThePicturesPixelsAndWidenedToWholeOnes) {
    struct Case {
        const char* name;
        ScreenRect display;  // in the displays' coordinates
        int width, height;   // of the picture
        ScreenRect area;
        ScreenRect expected;  // in the picture's pixels
    };
    const Case cases[] = {
        {"one pixel a point", {0, 0, 40, 20}, 40, 20, {10, 5, 8, 4}, {10, 5, 8, 4}},
        {"a display at scale 2 (80x40 pixels for 40x20 points)", {0, 0, 40, 20}, 80, 40, {10, 5, 8, 4}, {20, 10, 16, 8}},
        {"a picture scaled down to half", {0, 0, 40, 20}, 20, 10, {10, 5, 8, 4}, {5, 2, 4, 3}},
        {"a display right of another", {40, 0, 40, 20}, 40, 20, {50, 5, 8, 4}, {10, 5, 8, 4}},
        {"an area partly beyond the display", {0, 0, 40, 20}, 40, 20, {30, 15, 30, 30}, {30, 15, 10, 5}},
        {"fractional edges widen", {0, 0, 40, 20}, 40, 20, {10.5, 5.5, 2, 1}, {10, 5, 3, 2}},
        {"an area on another display", {0, 0, 40, 20}, 40, 20, {45, 5, 8, 4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenImage image = blank(c.width, c.height);
        ScreenDisplay display;
        display.frame = c.display;
        ScreenCover::paint(image, display, c.area);
        EXPECT_EQ(coveredArea(image), c.expected);
    }
}

}  // namespace
}  // namespace quillory
