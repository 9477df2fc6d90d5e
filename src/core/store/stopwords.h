// Fixed sets of words that carry no meaning in a search or a question (English and Turkish).
// Built once, on first use (thread-safe), read-only afterwards. Membership is equality under
// canonical equivalence; callers lower-case and split their text before they ask.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quillory {

class WordSet {
public:
    template <typename Range>
    explicit WordSet(const Range& words);
    bool contains(std::string_view word) const;
    std::size_t size() const { return words_.size(); }

private:
    std::unordered_set<std::string> words_;  // NFC keys
};

namespace Stopwords {
// Noise in any text.
const WordSet& common();
// Words that only carry the asking in a question.
const WordSet& asking();
// common and asking together.
const WordSet& inQuestions();
}  // namespace Stopwords

}  // namespace quillory
