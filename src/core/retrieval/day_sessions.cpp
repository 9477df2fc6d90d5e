/*
 * Splits a list of screenshots into sessions and describes each one. sessions sorts the memories
 * by timestamp and cuts a run when the pause or the span grows too long. It then reads at most
 * `sampled` evenly spaced memories of each group through occurrences. Every group's word set feeds
 * one shared spread map, so distinctive weighs a word against all sessions of the same call. A
 * session's keywords can therefore change when other sessions are added to the input, while its
 * applications and headlines depend only on its own memories.
 */
#include "core/retrieval/day_sessions.h"

#include "core/text/unicode.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace quillory {

namespace {

// Counted in grapheme clusters, not bytes: only the first 4000 are scanned.
constexpr std::size_t readCharacters = 4000;
// Both word-length bounds are inclusive: a 3-character word and a 24-character word are kept.
constexpr std::size_t shortestWord = 3;
constexpr std::size_t longestWord = 24;
// Multiplies the score of a word that was capitalised at least once; a score of 2.0 becomes 3.6.
constexpr double capitalFactor = 1.8;

// An all-ASCII piece has one byte per character, which lets occurrences measure it with size()
// instead of counting clusters.
bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Characters with a numeric type: digits of every script, but also CJK numerals such as 三.
bool allNumeric(std::string_view s) {
    const std::u32string points = text::codePoints(s);
    return !points.empty() && std::all_of(points.begin(), points.end(), [](char32_t c) {
        return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    });
}

// Whether a piece as written starts with an upper-case character: the Uppercase property for
// a single code point; for a cluster, one that upper-casing keeps and lower-casing changes.
bool startsUppercase(std::string_view piece) {
    // Only the first grapheme cluster is judged, so a base letter with a combining mark counts as
    // one character.
    const std::string first = text::graphemePrefix(piece, 1);
    const std::u32string points = text::codePoints(first);
    if (points.empty()) return false;
    if (points.size() == 1) return u_hasBinaryProperty(static_cast<UChar32>(points[0]), UCHAR_UPPERCASE);
    // For a cluster such as E followed by a combining acute, upper-casing leaves it unchanged and
    // lower-casing changes it, so it counts as upper-case.
    return text::uppercased(first) == first && text::lowercased(first) != first;
}

// Positions of `count` evenly spaced items out of n (2 <= count < n), halves rounded away
// from zero.
std::vector<std::size_t> samplePositions(std::size_t n, std::size_t count) {
    // With count 1, count - 1 would be zero, hence the precondition. Example: n=10, count=4 gives
    // step 3 and positions 0, 3, 6, 9. With n=4, count=3, step 1.5 rounds to positions 0, 2, 3.
    const double step = double(n - 1) / double(count - 1);
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < count; ++i) positions.push_back(static_cast<std::size_t>(std::round(step * double(i))));
    return positions;
}

// The plain string order of the grouping keys, which are NFC already: UTF-8 byte order is
// code point order.
bool before(const std::string& a, const std::string& b) { return a < b; }

}  // namespace

// Canonically equal strings have equal NFC forms, so this equality agrees with the hash at the end
// of the file.
bool SessionApp::operator==(const SessionApp& other) const {
    return count == other.count && text::canonicallyEqual(name, other.name) &&
           text::canonicallyEqual(bundleID, other.bundleID);
}

namespace DaySessions {

const WordSet& ignored() { return Stopwords::common(); }

std::vector<Memory> sample(std::span<const Memory> memories, std::int64_t count) {
    const std::size_t n = memories.size();
    // Checking count < 2 before the cast also covers negative counts. At n or above, every memory
    // is already a sample.
    if (count < 2 || static_cast<std::uint64_t>(count) >= n) return {memories.begin(), memories.end()};
    std::vector<Memory> picked;
    for (const std::size_t position : samplePositions(n, static_cast<std::size_t>(count))) {
        picked.push_back(memories[position]);
    }
    return picked;
}

std::vector<SessionApp> applications(std::span<const Memory> memories) {
    std::vector<SessionApp> apps;
    std::unordered_map<std::string, std::size_t> byBundle;
    for (const Memory& memory : memories) {
        // Memories whose bundle identifiers are canonically equal share one entry, and bundleID
        // keeps the first spelling seen.
        const auto [it, added] = byBundle.try_emplace(text::nfc(memory.bundleID), apps.size());
        if (added) apps.push_back({"", memory.bundleID, 0});
        SessionApp& app = apps[it->second];
        // Overwritten on every memory, so the name comes from the last memory in input order.
        app.name = memory.appName;
        ++app.count;
    }
    // Equal counts are ordered by name. The stable sort keeps first-seen order for names that
    // compare equal.
    std::stable_sort(apps.begin(), apps.end(), [](const SessionApp& a, const SessionApp& b) {
        if (a.count != b.count) return a.count > b.count;
        return text::alphabeticallyBefore(a.name, b.name);
    });
    return apps;
}

std::vector<std::string> headlines(std::span<const Memory> memories, std::size_t wanted) {
    struct Title {
        std::string key;       // NFC
        std::string spelling;  // as first seen
        std::int64_t count = 0;
    };
    std::vector<Title> titles;
    std::unordered_map<std::string, std::size_t> byKey;
    for (const Memory& memory : memories) {
        // Memories with empty titles are never counted as headlines.
        if (memory.title.empty()) continue;
        std::string key = text::nfc(memory.title);
        const auto [it, added] = byKey.try_emplace(key, titles.size());
        if (added) titles.push_back({std::move(key), memory.title, 0});
        ++titles[it->second].count;
    }
    // Keys are unique, so the order is total and the output is the same every run without a stable
    // sort.
    std::sort(titles.begin(), titles.end(), [](const Title& a, const Title& b) {
        if (a.count != b.count) return a.count > b.count;
        return before(a.key, b.key);
    });
    std::vector<std::string> result;
    // The caller gets the title as first written, not its NFC key.
    for (std::size_t i = 0; i < titles.size() && i < wanted; ++i) result.push_back(titles[i].spelling);
    return result;
}

std::vector<WordOccurrence> occurrences(std::string_view content) {
    // A text of no more bytes than the limit has no more characters either.
    const std::string read = content.size() <= readCharacters ? std::string(content)
                                                               : text::graphemePrefix(content, readCharacters);
    std::vector<WordOccurrence> found;
    for (const std::string& piece : text::words(read)) {
        if (isAscii(piece)) {
            // Most screen text: one byte per character, no combining marks.
            if (piece.size() < shortestWord || piece.size() > longestWord) continue;
            // ASCII words need no normalisation, only lower-casing.
            std::string word = text::lowercased(piece);
            // All-digit words such as 404 are dropped.
            if (std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
            if (ignored().contains(word)) continue;
            // Capitalisation is read from the piece as written, before lower-casing.
            found.push_back({std::move(word), piece[0] >= 'A' && piece[0] <= 'Z'});
            continue;
        }
        // The word is lower-cased, then normalised, and only then measured. The length bounds, the
        // stopword test and the keys of spread therefore all see one spelling.
        std::string word = text::nfc(text::lowercased(piece));
        const std::size_t length = text::graphemeCount(word);
        if (length < shortestWord || length > longestWord) continue;
        // allNumeric also drops digits and numerals of non-Latin scripts, which the ASCII path
        // cannot meet.
        if (ignored().contains(word) || allNumeric(word)) continue;
        found.push_back({std::move(word), startsUppercase(piece)});
    }
    return found;
}

std::vector<std::string> distinctive(const std::vector<std::vector<WordOccurrence>>& occurrences,
                                     const std::unordered_map<std::string, std::int64_t>& spread,
                                     std::int64_t sessions, std::size_t wanted,
                                     std::span<const SessionApp> apps) {
    // A browser's own name stands in every page it shows: it says nothing about the work.
    std::unordered_set<std::string> appWords;
    for (const SessionApp& app : apps) {
        // Application names are split and normalised like screen text, so an application named
        // "Mail Reader" keeps both mail and reader out.
        for (const std::string& word : text::words(text::lowercased(app.name))) appWords.insert(text::nfc(word));
    }

    struct Tally {
        std::int64_t count = 0;
        bool capitalised = false;
    };
    std::unordered_map<std::string, Tally> tallies;
    for (const auto& list : occurrences) {
        for (const WordOccurrence& occurrence : list) {
            // Counts every occurrence across the session's sampled memories. capitalised stays
            // true once any occurrence set it.
            Tally& tally = tallies[occurrence.word];
            ++tally.count;
            tally.capitalised = tally.capitalised || occurrence.capitalised;
        }
    }

    struct Scored {
        const std::string* word;
        double score;
    };
    std::vector<Scored> scored;
    for (const auto& [word, tally] : tallies) {
        if (appWords.contains(word)) continue;
        const auto holding = spread.find(word);
        // A word missing from spread, or with a count below 1, is treated as held by one session.
        const double d = holding == spread.end() ? 1.0 : double(std::max<std::int64_t>(holding->second, 1));
        const double score =
            std::log((double(sessions) + 1) / d) * double(tally.count) * (tally.capitalised ? capitalFactor : 1.0);
        // The pointers into tallies' keys stay valid because the map is not changed after this
        // loop.
        scored.push_back({&word, score});
    }
    std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        // Equal scores fall back to byte order, so the result is the same every run.
        return before(*a.word, *b.word);
    });
    std::vector<std::string> result;
    for (std::size_t i = 0; i < scored.size() && i < wanted; ++i) result.push_back(*scored[i].word);
    return result;
}

std::vector<Session> sessions(std::span<const Memory> memories, double gap, double longest,
                              std::size_t keywords) {
    if (memories.empty()) return {};

    // Sorts indices rather than Memory copies. The stable sort keeps memories with equal
    // timestamps in input order.
    std::vector<std::size_t> order(memories.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return memories[a].timestamp < memories[b].timestamp; });

    struct Group {
        std::vector<Memory> memories;
        bool continues = false;
    };
    std::vector<Group> groups;
    groups.push_back({{memories[order[0]]}, false});
    for (std::size_t i = 1; i < order.size(); ++i) {
        const Memory& memory = memories[order[i]];
        Group& open = groups.back();
        // The pause is measured from the group's last memory, the span from its first.
        const double pause = memory.timestamp - open.memories.back().timestamp;
        const double span = memory.timestamp - open.memories.front().timestamp;
        // Example with gap 300 and longest 3600: a memory 200 s after the previous one but 3700 s
        // after the group's start opens a new group with continues true. One 400 s after the
        // previous opens a group with continues false. Exactly 300 or 3600 stays in the group.
        if (pause > gap || span > longest) {
            groups.push_back({{memory}, pause <= gap});
        } else {
            open.memories.push_back(memory);
        }
    }

    std::vector<std::vector<std::vector<WordOccurrence>>> words(groups.size());
    std::unordered_map<std::string, std::int64_t> spread;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& members = groups[g].memories;
        std::vector<std::size_t> read;
        if (std::ssize(members) <= sampled) {
            for (std::size_t i = 0; i < members.size(); ++i) read.push_back(i);
        } else {
            // Larger groups are read at 12 evenly spaced memories, the first and last included.
            read = samplePositions(members.size(), static_cast<std::size_t>(sampled));
        }
        std::unordered_set<std::string> seen;
        for (const std::size_t position : read) {
            words[g].push_back(occurrences(members[position].text));
            for (const WordOccurrence& occurrence : words[g].back()) seen.insert(occurrence.word);
        }
        // seen makes each session add at most one to a word's spread, however often the word
        // occurs.
        for (const std::string& word : seen) ++spread[word];
    }

    std::vector<Session> result;
    result.reserve(groups.size());
    const auto sessionCount = static_cast<std::int64_t>(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        Group& group = groups[g];
        Session session;
        // Groups are oldest first, so front and back give the session's bounds.
        session.id = group.memories.front().id;
        session.start = group.memories.front().timestamp;
        session.end = group.memories.back().timestamp;
        session.apps = applications(group.memories);
        session.titles = headlines(group.memories, keywords);
        // apps is filled first because distinctive leaves out the words of their names.
        session.keywords = distinctive(words[g], spread, sessionCount, keywords, session.apps);
        session.continues = group.continues;
        // Moved last, because the lines above still read group.memories.
        session.memories = std::move(group.memories);
        result.push_back(std::move(session));
    }
    return result;
}

}  // namespace DaySessions

}  // namespace quillory

std::size_t std::hash<quillory::SessionApp>::operator()(const quillory::SessionApp& app) const {
    // Hashes the NFC forms so canonically equal names and bundle identifiers land in one bucket,
    // as operator== requires.
    std::size_t seed = std::hash<std::string>()(quillory::text::nfc(app.name));
    const auto combine = [&seed](std::size_t h) { seed ^= h + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2); };
    combine(std::hash<std::string>()(quillory::text::nfc(app.bundleID)));
    combine(std::hash<std::int64_t>()(app.count));
    return seed;
}
