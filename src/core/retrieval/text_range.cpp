/*
 * Converts sorted byte ranges to UTF-16 offsets in a single forward pass over the text.
 */
#include "core/retrieval/text_range.h"

#include "core/text/unicode.h"

namespace quillory {

std::vector<TextRange> utf16Ranges(std::string_view text, std::vector<TextRange> byteRanges) {
    std::size_t byte = 0;
    std::size_t units = 0;
    // Counts only the bytes since the previous offset and adds them to a running total, which is
    // why offsets must not decrease.
    const auto advanceTo = [&](std::size_t target) {
        units += text::utf16Offset(text.substr(byte), target - byte);
        byte = target;
        return units;
    };
    for (auto& range : byteRanges) {
        range.begin = advanceTo(range.begin);
        range.end = advanceTo(range.end);
    }
    return byteRanges;
}

}  // namespace quillory
