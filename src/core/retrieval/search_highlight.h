// Where to mark the words of a text that match a word search: whole words that begin with one
// of the query's terms, ignoring case and accents, with dotted and dotless i alike.
#pragma once

#include "core/retrieval/text_range.h"

#include <string_view>
#include <vector>

namespace quillory::SearchHighlight {

// Ranges of `text` to mark, in UTF-16 code units (Qt's QString positions), sorted by start,
// never overlapping or touching. Every non-empty piece of the query between characters that
// are not letters, marks or numbers is a term, short words and stop words included. A term
// matches where a word starts (at the start of the text or after a character that is neither
// a letter nor a number) and the mark runs to the end of that word.
std::vector<TextRange> ranges(std::string_view text, std::string_view query);

// Ranges sorted by start with overlapping or touching neighbours joined (any unit).
std::vector<TextRange> merged(const std::vector<TextRange>& sorted);

}  // namespace quillory::SearchHighlight
