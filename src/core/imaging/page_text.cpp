/*
 * Combines boxes and converts between a page's lines and one text: a line feed goes between lines
 * when joining, and splitting on line feeds gives back lines with empty boxes.
 */
#include "core/imaging/page_text.h"

#include <algorithm>

namespace quillory {

PixelBox PixelBox::united(const PixelBox& other) const {
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

std::string PageText::text() const {
    std::string joined;
    for (const TextLine& line : lines) {
        if (&line != &lines.front()) joined += '\n';
        joined += line.text;
    }
    return joined;
}

PageText PageText::unplaced(const std::string& text) {
    PageText page;
    if (text.empty()) return page;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // At the last line end is npos, and substr takes the rest; a trailing line feed yields a
        // final empty line, so "a\n" gives "a" and "", and joining them gives "a\n" again.
        page.lines.push_back({text.substr(start, end - start), {}});
        if (end == std::string::npos) return page;
        start = end + 1;
    }
}

}  // namespace quillory
