// From the candidate screenshots of a question to numbered evidence, the prompt for a language
// model, and the citation markers in its answer. Pure functions, safe on any thread.
//
// Lengths and counts of text are user-perceived characters (grapheme clusters); a cut is
// marked with the single character U+2026.
#pragma once

#include "core/retrieval/evidence.h"
#include "core/retrieval/text_range.h"
#include "core/store/memory.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillory::AskContext {

// The question's telling words, lower-cased, in question order (repeats kept): pieces of at
// least 3 characters between characters that are not letters, marks or numbers, leaving out
// question stop words and the words of `ignoring` (an application name).
std::vector<std::string> words(std::string_view question, std::string_view ignoring);

// UTF-8 byte offset in `text` where the first mention starts: the longest word that occurs
// anywhere wins (equal lengths keep their order), and within a word its first dotted/dotless
// i spelling that occurs. Case and accents are ignored. None when no word occurs.
std::optional<std::size_t> mention(const std::vector<std::string>& words, std::string_view text);

// At most `length` (at least 1) characters of the trimmed text around the first mention of
// `words`, starting a third of the length before it, with U+2026 where the text goes on. The
// whole trimmed text when it fits; its start when nothing is mentioned.
std::string passage(std::string_view text, const std::vector<std::string>& words, std::size_t length);

// Up to `items` pieces of evidence from `candidates`, in their order, within a budget of
// `budget` characters (each piece costs its excerpt plus 80, tested before it is taken).
// Candidates that do not mention the question are left out unless `foundByMeaning` holds
// their id or no candidate mentions it; a screen gives at most two pieces, and a piece whose
// excerpt starts like an earlier one's (120 characters) is skipped. Excerpts hold `perItem`
// characters around the mention, summaries 180.
std::vector<Evidence> evidence(const std::vector<Memory>& candidates, std::string_view question, int items,
                               int perItem, int budget, const std::unordered_set<std::string>& foundByMeaning);

// "[n] · <abbreviated date, short time> · app[ · title][ · link]", the date (month name, day,
// year) in the locale of dateLocale() and the local time zone. An empty application name keeps
// its place.
std::string label(const Evidence& evidence);

// The text handed to the model: a fixed opening sentence, each piece as its label, a line
// break and its excerpt (pieces separated by a blank line), then "Question: " and the question.
std::string prompt(std::string_view question, const std::vector<Evidence>& evidence);

struct Citation {
    TextRange range;  // from "[" through "]", in UTF-16 code units of the answer
    int number = 0;
    bool operator==(const Citation&) const = default;
};

// The markers "[n]" in an answer, in text order: one or two ASCII digits between the
// brackets ([05] cites 5). The scan resumes after every "]", so "[[1]" cites nothing.
std::vector<Citation> citations(std::string_view answer);

}  // namespace quillory::AskContext
