// Unicode text helpers over ICU. All strings are UTF-8; invalid sequences are read as U+FFFD.
// A "character" here is an extended grapheme cluster unless a function says otherwise.
// Case mapping always uses the root locale, never the user's: a Turkish desktop must not
// turn "I" into a dotless "ı".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::text {

// A half-open range of UTF-8 byte offsets into a string.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const ByteRange&) const = default;
};

// Canonical composition (NFC). Two canonically equivalent strings give the same bytes,
// so this is the key for sets, maps and equality under canonical equivalence.
std::string nfc(std::string_view s);
bool canonicallyEqual(std::string_view a, std::string_view b);
// Alphabetical order: Unicode scalar values after canonical normalisation (not localised).
bool alphabeticallyBefore(std::string_view a, std::string_view b);

// Locale-independent full case mappings.
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);

// Grapheme clusters.
std::size_t graphemeCount(std::string_view s);
// Byte offsets of every cluster start, followed by s.size(); {0} for an empty string.
std::vector<std::size_t> graphemeBoundaries(std::string_view s);
// The first (or last) n clusters; the whole string when it has no more than n.
std::string graphemePrefix(std::string_view s, std::size_t n);
std::string graphemeSuffix(std::string_view s, std::size_t n);
// Index of the cluster that holds byte offset `byte` (s.size() maps to the cluster count).
std::size_t graphemeIndexOfByte(std::string_view s, std::size_t byte);
// The first n clusters followed by U+2026 when s is longer than n clusters, else s.
std::string truncatedWithEllipsis(std::string_view s, std::size_t n);

// General categories L, M and N: the characters a word is made of.
bool isLetterMarkOrNumber(char32_t c);
// General categories L and N.
bool isLetterOrNumber(char32_t c);
// General categories L, M and Nd: letters, marks and decimal digits, without the other
// numbers (①, ², Ⅻ).
bool isLetterMarkOrDigit(char32_t c);
// Pieces of s between characters outside L, M and N; empty pieces dropped.
std::vector<std::string> words(std::string_view s);
// Pieces of s between characters for which `isPart` is false; empty pieces dropped.
std::vector<std::string> words(std::string_view s, bool (*isPart)(char32_t));
// Whether every code point of a non-empty s is a number (general category N).
bool isAllNumbers(std::string_view s);

// White space: category Zs and tab. Line breaks: U+000A-U+000D, U+0085, U+2028, U+2029.
bool isWhitespace(char32_t c);
bool isWhitespaceOrNewline(char32_t c);
// Trims white space only (line breaks stay).
std::string trimmedSpaces(std::string_view s);
// Trims white space and line breaks.
std::string trimmed(std::string_view s);
// Whether every code point is a Unicode white-space character (White_Space property).
bool isBlank(std::string_view s);

// Folds for case- and diacritic-insensitive comparison: decomposes, case-folds and drops
// non-spacing marks. "İ", "I" and "ı" do not all meet: ı has no decomposition.
std::string folded(std::string_view s);
// First occurrence of `needle` in `haystack` at or after byte `from`, ignoring case and
// diacritics. Matches begin and end on grapheme boundaries of the haystack; the range is
// in the haystack's own bytes. A needle that folds to nothing is never found.
std::optional<ByteRange> findInsensitive(std::string_view haystack, std::string_view needle,
                                         std::size_t from = 0);

// A haystack folded once, for many searches in it with the rules of findInsensitive
// (which folds the whole haystack on every call). Holds no reference to the haystack.
class InsensitiveText {
public:
    explicit InsensitiveText(std::string_view haystack);
    std::optional<ByteRange> find(std::string_view needle, std::size_t from = 0) const;
    // The haystack's grapheme boundaries, as graphemeBoundaries gives them.
    const std::vector<std::size_t>& boundaries() const { return bounds_; }

private:
    std::string fold_;
    std::vector<std::size_t> bounds_;     // cluster starts in the haystack, then its size
    std::vector<std::size_t> foldStart_;  // where each cluster starts in fold_, then fold_.size()
};

// UTF-16 code units before byte offset `byte` (Qt counts text in UTF-16).
std::size_t utf16Offset(std::string_view s, std::size_t byte);
std::size_t utf16Length(std::string_view s);

// Decodes UTF-8 into code points (invalid sequences become U+FFFD) and back.
std::u32string codePoints(std::string_view s);
std::string utf8(std::u32string_view s);
// Replaces invalid UTF-8 sequences with U+FFFD.
std::string validUtf8(std::string_view s);

}  // namespace quillory::text
