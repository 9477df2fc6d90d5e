// Half-open ranges of positions in a text, and their conversion to the UTF-16 code units in
// which Qt counts text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quillory {

// [begin, end) in a text. The unit (UTF-8 bytes or UTF-16 code units) is stated by the
// function that returns the range.
struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const TextRange&) const = default;
};

// Byte ranges of `text` turned into UTF-16 code unit ranges of the same text, in one pass.
// The offsets must not decrease: each range's begin <= end <= the next range's begin.
std::vector<TextRange> utf16Ranges(std::string_view text, std::vector<TextRange> byteRanges);

}  // namespace quillory
