// Merging and thinning the candidate screenshots of a question.
#pragma once

#include "core/store/memory.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillory {

// First of `first`, first of `second`, second of `first`, ...; when one runs out the rest of
// the other follows. Nothing is removed: an element of both inputs occurs twice.
template <typename T>
std::vector<T> interleaved(const std::vector<T>& first, const std::vector<T>& second) {
    std::vector<T> out;
    out.reserve(first.size() + second.size());
    const std::size_t count = std::max(first.size(), second.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i < first.size()) out.push_back(first[i]);
        if (i < second.size()) out.push_back(second[i]);
    }
    return out;
}

namespace Distinct {

// The screen a memory shows: its bundle identifier, U+001F, its window title (in canonical
// composition, so equivalent spellings give one key).
std::string screenKey(const Memory& memory);

// The memories in input order, keeping at most `perScreen` of each screen key.
std::vector<Memory> screens(const std::vector<Memory>& memories, int perScreen);

}  // namespace Distinct
}  // namespace quillory
