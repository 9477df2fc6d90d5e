// Helpers of the tests that compare what was read: the words of a text, and how many two
// texts share in order.
#pragma once

#include <algorithm>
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

}  // namespace quillory::testing
