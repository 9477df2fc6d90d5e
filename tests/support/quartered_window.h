// A window that shows which way is up: bare_toplevel in one colour with its top left quarter in
// another, for the tests of rotated and mirrored outputs on each desktop.
#pragma once

#include "core/capture/screen_source.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillory::testing {

constexpr std::uint32_t quarteredColour = 0x2060c0, quarteredCorner = 0xe0e020;

// bare_toplevel's arguments for such a window titled `title`.
inline std::vector<std::string> quarteredWindow(const std::string& title) {
    return {"bare_toplevel", "--title", title, "--colour", "2060c0", "--corner-colour", "e0e020",
            "--app-id", "org.example.Quartered"};
}

// The colours at the middles of the four quarters of `frame` in `image` (top left, top right,
// bottom left, bottom right); `frame` lies within the picture, at one pixel a point.
inline std::vector<std::uint32_t> quarterColours(const ScreenImage& image, const ScreenRect& frame) {
    std::vector<std::uint32_t> colours;
    for (const double y : {frame.y + frame.height / 4, frame.y + frame.height * 3 / 4})
        for (const double x : {frame.x + frame.width / 4, frame.x + frame.width * 3 / 4}) {
            const std::uint8_t* p = image.pixels.data() + std::size_t(y) * image.stride + std::size_t(x) * 4;
            colours.push_back(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
        }
    return colours;
}

// What quarterColours gives for the window standing as seen.
inline const std::vector<std::uint32_t> quartersUpright{quarteredCorner, quarteredColour, quarteredColour,
                                                        quarteredColour};

}  // namespace quillory::testing
