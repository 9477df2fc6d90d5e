// Helpers of the tests that read text again where a screen changed: the words of a text, how
// many two texts share in order, and a reader that knows where each line of its screen lies.
#pragma once

#include "core/imaging/reading_order.h"
#include "core/imaging/text_recognizer.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quillory::testing {

inline std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// The number of words the two have in common in the same order.
inline std::size_t wordsInOrder(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::size_t> row(b.size() + 1), next(b.size() + 1);
    for (const std::string& word : a) {
        for (std::size_t j = 0; j < b.size(); ++j) next[j + 1] = word == b[j] ? row[j] + 1 : std::max(row[j + 1], next[j]);
        std::swap(row, next);
    }
    return row.back();
}

// Reads the lines of a scripted screen that lie in the picture it is handed (a part of
// view()) and records each part it read. A line the part cuts comes back cut as a reader
// gives it: its characters inside the part when cut at a side, and a smudge when cut at the
// top or the bottom.
class ScriptedReader : public TextRecognizer {
public:
    ScriptedReader(int width, int height) : screen(std::make_shared<ScreenImage>()) {
        screen->width = width;
        screen->height = height;
        screen->stride = static_cast<std::size_t>(width) * 4;
        screen->pixels.assign(screen->stride * height, 0xff);
    }

    ImageView view() const { return screen->view(); }

    std::string recognize(const ImageView& image) override { return read(image).text(); }

    PageText read(const ImageView& image) override {
        const auto offset = static_cast<std::size_t>(image.pixels - screen->pixels.data());
        const int top = static_cast<int>(offset / screen->stride);
        const int left = static_cast<int>(offset % screen->stride / 4);
        const PixelBox part{left, top, left + image.width, top + image.height};
        reads.push_back(part);
        PageText page;
        page.placed = true;
        for (const TextLine& line : lines) {
            if (!part.intersects(line.box)) continue;
            PixelBox box{std::max(line.box.left, part.left), std::max(line.box.top, part.top),
                         std::min(line.box.right, part.right), std::min(line.box.bottom, part.bottom)};
            std::string text;
            if (box.top != line.box.top || box.bottom != line.box.bottom) {
                text = "~";
            } else {
                const double perCharacter = double(line.box.width()) / double(line.text.size());
                for (std::size_t i = 0; i < line.text.size(); ++i) {
                    const double x = line.box.left + (double(i) + 0.5) * perCharacter;
                    if (x >= box.left && x < box.right) text += line.text[i];
                }
            }
            page.lines.push_back({text, {box.left - left, box.top - top, box.right - left, box.bottom - top}});
        }
        page.lines = ReadingOrder::arranged(std::move(page.lines));
        return page;
    }

    std::shared_ptr<ScreenImage> screen;  // blank: only where a read falls counts
    std::vector<TextLine> lines;          // in the whole screen's pixels
    std::vector<PixelBox> reads;
};

}  // namespace quillory::testing
