/*
 * Marks the words of a text that begin with a query term. Each term is searched, in every dotted
 * or dotless spelling, through a case- and accent-insensitive view of the text. That view's
 * cluster boundaries decide where words start and end. The byte spans found are sorted, merged and
 * converted to UTF-16 offsets.
 */
#include "core/retrieval/search_highlight.h"

#include "core/store/history_store.h"
#include "core/text/unicode.h"

#include <algorithm>

namespace quillory::SearchHighlight {
namespace {

// Whether the cluster [from, to) of `text` starts with a letter or a number.
bool isLetterOrNumberAt(std::string_view text, std::size_t from, std::size_t to) {
    // At most four bytes are decoded, the longest UTF-8 code point, enough for the cluster's first
    // code point.
    const auto points = text::codePoints(text.substr(from, std::min<std::size_t>(to - from, 4)));
    return !points.empty() && text::isLetterOrNumber(points.front());
}

}  // namespace

std::vector<TextRange> ranges(std::string_view text, std::string_view query) {
    const auto terms = text::words(query);
    if (terms.empty() || text.empty()) return {};
    std::vector<std::string> spellings;
    for (const auto& term : terms) {
        for (auto& spelling : HistoryStore::dotlessVariants(text::lowercased(term))) {
            // A spelling of combining marks only folds to nothing and can never match.
            if (!text::folded(spelling).empty()) spellings.push_back(std::move(spelling));
        }
    }
    const text::InsensitiveText searchable(text);
    const auto& bounds = searchable.boundaries();
    // The boundaries include both ends of the text, so n boundaries give n - 1 clusters.
    const std::size_t clusters = bounds.size() - 1;
    const auto clusterAt = [&](std::size_t byte) {
        return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), byte) - bounds.begin());
    };

    std::vector<TextRange> found;
    for (const auto& spelling : spellings) {
        std::size_t position = 0;
        while (position < text.size()) {
            const auto match = searchable.find(spelling, position);
            if (!match) break;
            const std::size_t first = clusterAt(match->begin);
            // A match inside a word is skipped, though the search still moves past it.
            if (first == 0 || !isLetterOrNumberAt(text, bounds[first - 1], bounds[first])) {
                std::size_t last = clusterAt(match->end);
                while (last < clusters && isLetterOrNumberAt(text, bounds[last], bounds[last + 1])) ++last;
                found.push_back({match->begin, bounds[last]});
            }
            // Matches span whole clusters, so this always moves on.
            position = std::max(match->end, bounds[first + 1]);
        }
    }
    // Spellings are searched one after another, so ranges come out grouped by spelling. merged
    // needs them ordered by start.
    std::stable_sort(found.begin(), found.end(), [](const TextRange& a, const TextRange& b) { return a.begin < b.begin; });
    return utf16Ranges(text, merged(found));
}

std::vector<TextRange> merged(const std::vector<TextRange>& sorted) {
    std::vector<TextRange> out;
    for (const auto& range : sorted) {
        if (!out.empty() && out.back().end >= range.begin) {
            out.back().end = std::max(out.back().end, range.end);
        } else {
            out.push_back(range);
        }
    }
    return out;
}

}  // namespace quillory::SearchHighlight
