#include "core/retrieval/ask_context.h"

#include "core/retrieval/candidates.h"
#include "core/store/history_store.h"
#include "core/store/stopwords.h"
#include "core/text/unicode.h"
#include "core/time/date_format.h"

#include <algorithm>
#include <unordered_map>

namespace quillory::AskContext {
namespace {

constexpr std::size_t summaryLength = 180;
constexpr std::size_t headLength = 120;
constexpr std::size_t pieceOverhead = 80;
constexpr int piecesPerScreen = 2;
constexpr const char* ellipsis = "\u2026";

// Longest word first, each expanded into its i spellings; spellings that fold to nothing
// (only combining marks) would match everywhere and are dropped.
std::vector<std::string> spellingsByLength(const std::vector<std::string>& words) {
    std::vector<std::pair<std::size_t, std::string>> sized;
    sized.reserve(words.size());
    for (const auto& word : words) sized.emplace_back(text::graphemeCount(word), text::lowercased(word));
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> spellings;
    for (const auto& [length, word] : sized) {
        for (auto& spelling : HistoryStore::dotlessVariants(word)) {
            if (!text::folded(spelling).empty()) spellings.push_back(std::move(spelling));
        }
    }
    return spellings;
}

std::optional<std::size_t> firstMention(const std::vector<std::string>& spellings, const text::InsensitiveText& text) {
    for (const auto& spelling : spellings) {
        if (const auto found = text.find(spelling)) return found->begin;
    }
    return std::nullopt;
}

// A trimmed text with its clusters and the cluster where the first mention starts, ready to
// be cut at several lengths.
struct Located {
    std::string text;
    std::vector<std::size_t> bounds;
    std::optional<std::size_t> mention;  // cluster index

    Located(std::string_view raw, const std::vector<std::string>& spellings) : text(text::trimmed(raw)) {
        const text::InsensitiveText searchable(text);
        bounds = searchable.boundaries();
        if (const auto at = firstMention(spellings, searchable)) {
            mention = static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), *at) - bounds.begin());
        }
    }

    std::size_t count() const { return bounds.size() - 1; }

    std::string slice(std::size_t from, std::size_t length) const {
        return text.substr(bounds[from], bounds[from + length] - bounds[from]);
    }

    std::string cut(std::size_t length) const {
        length = std::max<std::size_t>(length, 1);
        const std::size_t n = count();
        if (length >= n) return text;
        if (!mention) return slice(0, length) + ellipsis;
        const std::size_t third = length / 3;
        const std::size_t start = std::min(*mention > third ? *mention - third : 0, n - length);
        std::string out;
        if (start > 0) out += ellipsis;
        out += slice(start, length);
        if (start + length < n) out += ellipsis;
        return out;
    }
};

}  // namespace

std::vector<std::string> words(std::string_view question, std::string_view ignoring) {
    std::unordered_set<std::string> ignored;
    for (const auto& piece : text::words(text::lowercased(ignoring))) ignored.insert(text::nfc(piece));
    std::vector<std::string> out;
    for (const auto& piece : text::words(question)) {
        std::string word = text::lowercased(piece);
        if (text::graphemeCount(word) < 3 || Stopwords::inQuestions().contains(word) ||
            ignored.contains(text::nfc(word))) {
            continue;
        }
        out.push_back(std::move(word));
    }
    return out;
}

std::optional<std::size_t> mention(const std::vector<std::string>& words, std::string_view text) {
    const auto spellings = spellingsByLength(words);
    if (spellings.empty()) return std::nullopt;
    return firstMention(spellings, text::InsensitiveText(text));
}

std::string passage(std::string_view text, const std::vector<std::string>& words, std::size_t length) {
    return Located(text, spellingsByLength(words)).cut(length);
}

std::vector<Evidence> evidence(const std::vector<Memory>& candidates, std::string_view question, int items,
                               int perItem, int budget, const std::unordered_set<std::string>& foundByMeaning) {
    if (items <= 0 || budget <= 0 || candidates.empty()) return {};

    // The question's spellings depend on the candidate's application name only.
    std::unordered_map<std::string, std::vector<std::string>> spellingsOfApp;
    const auto spellingsFor = [&](const Memory& memory) -> const std::vector<std::string>& {
        auto it = spellingsOfApp.find(memory.appName);
        if (it == spellingsOfApp.end()) {
            it = spellingsOfApp.emplace(memory.appName, spellingsByLength(words(question, memory.appName))).first;
        }
        return it->second;
    };

    struct Prepared {
        const Memory* memory;
        Located text;
    };
    std::vector<Prepared> all;
    all.reserve(candidates.size());
    std::vector<const Prepared*> passing;
    for (const auto& memory : candidates) {
        const auto& spellings = spellingsFor(memory);
        all.push_back({&memory, Located(memory.text, spellings)});
        const auto& prepared = all.back();
        // The words hold no white space, so a mention in "title text" lies in one of the two.
        const bool passes = foundByMeaning.contains(memory.id) || spellings.empty() || prepared.text.mention ||
                            firstMention(spellings, text::InsensitiveText(memory.title));
        if (passes) passing.push_back(&prepared);
    }
    if (passing.empty()) {
        for (const auto& prepared : all) passing.push_back(&prepared);
    }

    const auto perItemLength = static_cast<std::size_t>(std::max(perItem, 1));
    std::vector<Evidence> out;
    std::unordered_map<std::string, int> perScreen;
    std::unordered_set<std::string> seenHeads;
    long long spent = 0;
    for (const Prepared* candidate : passing) {
        if (out.size() >= static_cast<std::size_t>(items) || spent >= budget) break;
        int& screenCount = perScreen[Distinct::screenKey(*candidate->memory)];
        if (screenCount >= piecesPerScreen) continue;
        std::string excerpt = candidate->text.cut(perItemLength);
        const std::string head = text::nfc(text::graphemePrefix(excerpt, headLength));
        if (!head.empty() && seenHeads.contains(head)) continue;
        ++screenCount;
        if (!head.empty()) seenHeads.insert(head);
        spent += static_cast<long long>(text::graphemeCount(excerpt) + pieceOverhead);
        out.push_back(Evidence{static_cast<std::int64_t>(out.size() + 1), *candidate->memory, std::move(excerpt),
                               candidate->text.cut(summaryLength)});
    }
    return out;
}

std::string label(const Evidence& evidence) {
    const Memory& memory = evidence.memory;
    std::string out = "[" + std::to_string(evidence.number) + "]";
    // An abbreviated date names its month in every locale; the medium style is all numbers in
    // some (01.07.2024 in German).
    out += " \u00B7 " + formatSkeleton(memory.timestamp, "yMMMdjmm");
    out += " \u00B7 " + memory.appName;
    if (!memory.title.empty()) out += " \u00B7 " + memory.title;
    if (!memory.link.empty()) out += " \u00B7 " + memory.link;
    return out;
}

std::string prompt(std::string_view question, const std::vector<Evidence>& evidence) {
    std::string out = "Screenshots of the user's own screen, oldest first within each entry, with the text read off them:\n\n";
    for (std::size_t i = 0; i < evidence.size(); ++i) {
        if (i > 0) out += "\n\n";
        out += label(evidence[i]) + "\n" + evidence[i].excerpt;
    }
    out += "\n\nQuestion: ";
    out += question;
    return out;
}

std::vector<Citation> citations(std::string_view answer) {
    // Brackets count only as characters of their own: "[" followed by a combining mark is not one.
    const auto bounds = text::graphemeBoundaries(answer);
    const std::size_t clusters = bounds.size() - 1;
    const auto isCluster = [&](std::size_t k, char c) {
        return bounds[k + 1] - bounds[k] == 1 && answer[bounds[k]] == c;
    };
    std::vector<TextRange> ranges;
    std::vector<int> numbers;
    std::size_t k = 0;
    while (true) {
        while (k < clusters && !isCluster(k, '[')) ++k;
        if (k >= clusters) break;
        std::size_t close = k + 1;
        while (close < clusters && !isCluster(close, ']')) ++close;
        if (close >= clusters) break;
        // One or two ASCII digits: any other number character does not read as a decimal integer.
        const std::string_view inner = answer.substr(bounds[k + 1], bounds[close] - bounds[k + 1]);
        if (!inner.empty() && inner.size() < 3 &&
            std::all_of(inner.begin(), inner.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            ranges.push_back({bounds[k], bounds[close + 1]});
            numbers.push_back(std::stoi(std::string(inner)));
        }
        k = close + 1;
    }
    ranges = utf16Ranges(answer, std::move(ranges));
    std::vector<Citation> out;
    out.reserve(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) out.push_back({ranges[i], numbers[i]});
    return out;
}

}  // namespace quillory::AskContext
