// A list of screenshots as stretches of work: runs without a long pause and no longer than a
// set length, each with its applications, most frequent window titles and the words that set
// it apart from the other stretches of the same list. Pure functions, safe on any thread.
#pragma once

#include "core/store/memory.h"
#include "core/store/stopwords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillory {

// One application's share of a session.
struct SessionApp {
    std::string name;      // as the latest memory with this bundle identifier has it
    std::string bundleID;  // the grouping key, empty included
    std::int64_t count = 0;

    const std::string& id() const { return bundleID; }
    // All three fields equal; strings under canonical equivalence.
    bool operator==(const SessionApp& other) const;
};

struct Session {
    std::string id;  // the first memory's id
    double start = 0;
    double end = 0;
    std::vector<SessionApp> apps;       // most used first
    std::vector<std::string> titles;    // most frequent non-empty window titles
    std::vector<std::string> keywords;  // distinctive words, lower-cased
    // Began only because the session before reached the longest length, with no pause
    // longer than the gap in between.
    bool continues = false;
    std::vector<Memory> memories;  // oldest first

    std::int64_t count() const { return static_cast<std::int64_t>(memories.size()); }
    double duration() const { return end - start; }
};

// One word of a screenshot's text as the keyword work sees it.
struct WordOccurrence {
    std::string word;  // lower-cased, NFC
    bool capitalised = false;
    bool operator==(const WordOccurrence&) const = default;
};

namespace DaySessions {

// Words that are never keywords.
const WordSet& ignored();
// How many memories of one session are read for keywords.
inline constexpr std::int64_t sampled = 12;

// Groups memories (any order; equal timestamps keep theirs) into sessions, oldest first. A
// pause longer than `gap` or a span longer than `longest` seconds starts a new session; both
// limits are inclusive. `keywords` bounds each session's titles and keywords.
std::vector<Session> sessions(std::span<const Memory> memories, double gap, double longest,
                              std::size_t keywords);

// `count` evenly spaced memories, the first and the last included; all of them when count is
// below 2 or not below their number.
std::vector<Memory> sample(std::span<const Memory> memories, std::int64_t count);

// The parts `sessions` is made of.
std::vector<SessionApp> applications(std::span<const Memory> memories);
std::vector<std::string> headlines(std::span<const Memory> memories, std::size_t wanted);
// The words of one memory's text (its first 4000 characters) that may become keywords, in
// text order.
std::vector<WordOccurrence> occurrences(std::string_view content);
// The session's best words by ln((S + 1) / D) x C x F: S sessions in the call, D of them
// holding the word, C its occurrences here, F 1.8 when it was ever capitalised. Words of the
// session's application names never count.
std::vector<std::string> distinctive(const std::vector<std::vector<WordOccurrence>>& occurrences,
                                     const std::unordered_map<std::string, std::int64_t>& spread,
                                     std::int64_t sessions, std::size_t wanted,
                                     std::span<const SessionApp> apps);

}  // namespace DaySessions

}  // namespace quillory

template <>
struct std::hash<quillory::SessionApp> {
    std::size_t operator()(const quillory::SessionApp& app) const;
};
