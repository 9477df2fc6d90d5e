// One numbered piece of evidence for a question: a screenshot and passages of its text.
#pragma once

#include "core/store/memory.h"
#include "core/text/unicode.h"

#include <cstdint>
#include <string>

namespace quillory {

struct Evidence {
    std::int64_t number = 0;  // position in the evidence list, from 1 without gaps
    Memory memory;
    std::string excerpt;      // passage about the question, at most the caller's length plus ellipses
    std::string summary;      // passage about the question, at most 180 characters plus ellipses

    const std::string& id() const { return memory.id; }

    // All four fields equal; texts under canonical equivalence.
    bool operator==(const Evidence& other) const {
        return number == other.number && memory == other.memory &&
               text::canonicallyEqual(excerpt, other.excerpt) && text::canonicallyEqual(summary, other.summary);
    }
};

}  // namespace quillory
