// The owner's words as FTS5 match expressions. Words hold only letters, marks and numbers, so a
// quoted term never needs escaping and no typed word can act as an FTS5 operator.
#include "core/store/history_store.h"

#include "core/store/stopwords.h"
#include "core/text/unicode.h"

#include <algorithm>
#include <set>

namespace quillory {

namespace {

// Both spellings of i count as the same letter here, so a word matches whichever of the two the
// stored text uses.
constexpr std::string_view dottedI = "i";
constexpr std::string_view dotlessI = "\xC4\xB1";  // ı U+0131
// Cap on the words a question contributes; the longest words are the ones kept.
constexpr std::size_t maxQuestionWords = 12;

// A quoted word followed by a star is an FTS5 prefix query, so "cat" also matches "catalog"; the
// three reserved bytes are the two quotes and the star.
std::string term(std::string_view word) {
    std::string out;
    out.reserve(word.size() + 3);
    out += '"';
    out += word;
    out += "\"*";
    return out;
}

bool alphabetical(const std::string& a, const std::string& b) { return text::alphabeticallyBefore(a, b); }

}  // namespace

// Each i or ı doubles the spellings, so "fin" gives "fin" and "fın", and three of them give eight;
// a word with none, or with more than three, comes back unchanged as its only spelling.
std::vector<std::string> HistoryStore::dotlessVariants(std::string_view word) {
    const auto bounds = text::graphemeBoundaries(word);
    std::vector<std::string_view> characters;
    std::size_t letters = 0;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        characters.push_back(word.substr(bounds[i], bounds[i + 1] - bounds[i]));
        if (characters.back() == dottedI || characters.back() == dotlessI) ++letters;
    }
    if (letters == 0 || letters > 3) return {std::string(word)};

    // One empty spelling to start, so the first character is appended to it rather than lost.
    std::vector<std::string> spellings{std::string()};
    for (const auto character : characters) {
        if (character != dottedI && character != dotlessI) {
            for (auto& spelling : spellings) spelling += character;
            continue;
        }
        std::vector<std::string> extended;
        extended.reserve(spellings.size() * 2);
        for (const auto& spelling : spellings) {
            extended.push_back(spelling + std::string(dottedI));
            extended.push_back(spelling + std::string(dotlessI));
        }
        spellings = std::move(extended);
    }
    return spellings;
}

// Every word must match (AND), and a word with variants matches through any of them: "Kitap"
// becomes ("kitap"* OR "kıtap"*); returns nullopt when the query holds no words.
std::optional<std::string> HistoryStore::searchExpression(std::string_view query) {
    const auto words = text::words(query);
    if (words.empty()) return std::nullopt;
    // A repeated word changes no result, only the parse: tens of thousands of words would
    // hold SQLite's expression parser for seconds.
    std::set<std::string> seen;
    std::vector<std::string> pieces;
    for (const auto& word : words) {
        std::string lower = text::lowercased(word);
        // Duplicates are found after lowercasing, so "Kitap" and "kitap" produce one piece.
        if (!seen.insert(lower).second) continue;
        std::vector<std::string> terms;
        for (const auto& spelling : dotlessVariants(lower)) terms.push_back(term(spelling));
        pieces.push_back(terms.size() == 1 ? terms.front() : "(" + joined(terms, " OR ") + ")");
    }
    return joined(pieces, " AND ");
}

// Unlike the search expression, any chosen word may match (OR), since a question's wording rarely
// repeats the stored text.
std::optional<std::string> HistoryStore::questionExpression(std::string_view question) {
    std::vector<std::string> words;
    for (const auto& word : text::words(question)) words.push_back(text::lowercased(word));

    std::vector<std::string> kept;
    for (const auto& word : words) {
        if (text::graphemeCount(word) >= 3 && !Stopwords::inQuestions().contains(word) &&
            !text::isAllNumbers(word))
            kept.push_back(word);
    }
    // Fallback for questions made only of short words, stopwords or numbers: any word of two or
    // more characters is kept.
    if (kept.empty()) {
        for (const auto& word : words)
            if (text::graphemeCount(word) >= 2) kept.push_back(word);
    }
    if (kept.empty()) return std::nullopt;

    // Canonically equivalent spellings are one word; the first spelling met is kept.
    std::set<std::string> seen;
    std::vector<std::pair<std::size_t, std::string>> distinct;
    for (auto& word : kept) {
        if (seen.insert(text::nfc(word)).second) distinct.emplace_back(text::graphemeCount(word), std::move(word));
    }
    // Longest words first, ties alphabetical, so the cap below drops the shortest words.
    std::sort(distinct.begin(), distinct.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return alphabetical(a.second, b.second);
    });
    if (distinct.size() > maxQuestionWords) distinct.resize(maxQuestionWords);

    std::vector<std::string> chosen;
    for (auto& entry : distinct) chosen.push_back(std::move(entry.second));
    // Alphabetical again, so the expression depends only on which words were chosen, not on the
    // order of the question.
    std::sort(chosen.begin(), chosen.end(), alphabetical);

    std::vector<std::string> terms;
    for (const auto& word : chosen)
        for (const auto& spelling : dotlessVariants(word)) terms.push_back(term(spelling));
    return joined(terms, " OR ");
}

}  // namespace quillory
