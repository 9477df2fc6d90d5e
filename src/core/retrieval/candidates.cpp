/*
 * Thins candidate memories per screen. screenKey joins the NFC bundle identifier and the NFC title
 * with U+001F, and screens walks the input in order, counting each key.
 */
#include "core/retrieval/candidates.h"

#include "core/text/unicode.h"

#include <unordered_map>

namespace quillory::Distinct {

std::string screenKey(const Memory& memory) {
    return text::nfc(memory.bundleID) + '\x1F' + text::nfc(memory.title);
}

std::vector<Memory> screens(const std::vector<Memory>& memories, int perScreen) {
    std::vector<Memory> kept;
    std::unordered_map<std::string, int> seen;
    for (const auto& memory : memories) {
        int& count = seen[screenKey(memory)];
        if (count < perScreen) kept.push_back(memory);
        // The count keeps rising past the limit. A perScreen of 0 or below keeps nothing, because
        // 0 < 0 already fails.
        ++count;
    }
    return kept;
}

}  // namespace quillory::Distinct
