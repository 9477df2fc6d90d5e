// Standing a compositor's copy of an output the way the person sees it. A compositor copies an
// output as its buffer lies: a rotated or mirrored monitor (a portrait screen, a projector
// behind glass) is turned in that buffer, rows may come bottom up, and the colour bytes may
// come red first. Our windows are covered and the text is read in the picture as seen.
#pragma once

#include "core/capture/screen_image.h"

#include <cstdint>
#include <optional>

namespace quillory {

// How an output's buffer is turned against the picture the person sees: Wayland's
// wl_output.transform, same values. The buffer is the picture turned by this (rotations
// counter-clockwise; a flipped one is first mirrored left to right, then rotated).
enum class OutputTransform : std::uint8_t {
    normal = 0,
    rotated90 = 1,
    rotated180 = 2,
    rotated270 = 3,
    flipped = 4,
    flipped90 = 5,
    flipped180 = 6,
    flipped270 = 7,
};

// How the bytes of a copied buffer lie, besides the turn.
struct BufferLayout {
    OutputTransform transform = OutputTransform::normal;
    bool rowsBottomUp = false;  // the first row in memory is the bottom one
    bool redFirst = false;      // red, green, blue, x in memory rather than blue, green, red, x
};

namespace UprightPicture {

// The transform a compositor's value names; none for a value this program does not know.
std::optional<OutputTransform> transformOf(std::uint32_t value);

// Whether the transform swaps the buffer's width and height.
bool swapsSides(OutputTransform transform);

// Whether a buffer of `width` x `height` pixels can show an output of `logicalWidth` x
// `logicalHeight` points under `transform`: the picture as seen has the output's aspect, to
// within one point's rounding on either side (fractional scales round the logical size).
bool fits(int width, int height, OutputTransform transform, double logicalWidth, double logicalHeight);

// The picture as the person sees it, blue, green, red, x, rows top down and `width` * 4 bytes
// apart. One pass over the pixels, in tiles, so that a turn reads the buffer's rows a few at
// a time. `buffer` must be valid (ImageView::isValid).
ScreenImage turn(const ImageView& buffer, const BufferLayout& layout);

}  // namespace UprightPicture
}  // namespace quillory
