// Covering our windows in a picture of a display: the area is scaled from the displays'
// coordinates to the picture's pixels, and any pixel it touches is covered.
#include "core/capture/screen_cover.h"

#include "core/capture/capture_rules.h"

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

ScreenWindow window(const char* title, bool ours, ScreenRect frame, bool placed = true) {
    ScreenWindow w;
    w.title = title;
    w.app.id = ours ? "quillory" : "foot";
    w.app.ours = ours;
    w.frame = frame;
    w.placed = placed;
    return w;
}

// Our windows and the title bars that name them are painted over in a picture that stands as
// seen. In one that does not, nothing has a place: ours on the display, and a title of ours
// there while the window itself is hidden, count as windows of ours whose place is unknown, and
// the capture rules keep the picture out.
TEST(ScreenCover, OurWindowsAndTitlesArePaintedOverOnlyInAPictureThatStandsAsSeen) {
    ScreenDisplay display;
    display.id = 1;
    display.primary = true;
    display.frame = {0, 0, 40, 20};
    const std::vector<ScreenWindow> windows = {
        window("terminal", false, {0, 0, 20, 20}),
        window("ours", true, {20, 5, 20, 15}),
        window("ours elsewhere", true, {40, 0, 40, 20}),  // on a display to the right
    };
    const std::vector<ScreenWindow> titles = {window("our tab", true, {0, 0, 10, 2})};
    struct Case {
        const char* name;
        bool upright;
        bool behindItsTab;  // our window is hidden, its tab shows
        ScreenRect painted;
        std::optional<CaptureSkip> skip;
    };
    const Case cases[] = {
        {"upright, our window", true, false, {20, 5, 20, 15}, std::nullopt},
        {"upright, our tab", true, true, {0, 0, 10, 2}, std::nullopt},
        {"not upright, our window", false, false, {}, CaptureSkip::ownWindowVisible},
        {"not upright, our tab", false, true, {}, CaptureSkip::ownWindowVisible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenImage image = blank(40, 20);
        std::vector<ScreenWindow> listed = windows;
        if (c.behindItsTab) listed.erase(listed.begin() + 1);
        ScreenCover::coverOwn(image, display, c.upright, listed, c.behindItsTab ? titles : std::vector<ScreenWindow>{});
        EXPECT_EQ(coveredArea(image), c.painted);
        EXPECT_EQ(CaptureRules::checkWindows(listed, display, {}, OwnWindows::paintedOver), c.skip);
        EXPECT_EQ(listed.front(), windows.front());
        for (const ScreenWindow& w : listed) {
            SCOPED_TRACE(w.title);
            if (!w.app.ours) continue;
            const bool elsewhere = w.title == std::string("ours elsewhere");
            EXPECT_EQ(w.placed, c.upright || elsewhere);
            if (!w.placed) EXPECT_EQ(w.frame, display.frame);
        }
        // Only a tab on the display adds a window: the one it names, place unknown.
        EXPECT_EQ(listed.size(), windows.size() - (c.behindItsTab && c.upright ? 1 : 0));
    }
}

}  // namespace
}  // namespace quillory
