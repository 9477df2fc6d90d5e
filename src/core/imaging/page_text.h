// The text read from a picture as its lines in reading order, with where each line lies, so
// that a later picture that changed in a few places can be read in those places alone.
#pragma once

#include <string>
#include <vector>

namespace quillory {

// A rectangle of a picture in pixels: columns [left, right), rows [top, bottom).
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool intersects(const PixelBox& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    // Whether the two share columns.
    bool overlapsColumns(const PixelBox& other) const { return left < other.right && other.left < right; }
    PixelBox united(const PixelBox& other) const;

    bool operator==(const PixelBox&) const = default;
};

struct TextLine {
    std::string text;
    PixelBox box;

    bool operator==(const TextLine&) const = default;
};

struct PageText {
    std::vector<TextLine> lines;
    // Every line's box is known; a reader that only gives text leaves the boxes empty, and
    // such a page can only be read again as a whole.
    bool placed = false;

    // The lines joined by a line feed, none after the last.
    std::string text() const;

    // The lines of a text without their places.
    static PageText unplaced(const std::string& text);
};

}  // namespace quillory
