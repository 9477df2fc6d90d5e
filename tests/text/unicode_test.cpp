/*
 * Unit tests of the text helpers: normalisation, locale-free lowercasing, grapheme counting and
 * slicing, word splitting, trimming, case- and accent-insensitive search returning byte ranges in
 * the unnormalised input, UTF-16 offsets, UTF-8 repair and ordering. Byte strings are written as
 * escapes so the precomposed and decomposed forms stay distinct in the source.
 */
#include "core/text/unicode.h"

#include <gtest/gtest.h>

using namespace quillory::text;

TEST(Unicode, CanonicalEquivalence) {
    const std::string composed = "i\xC3\xA7in";        // için, precomposed ç
    const std::string decomposed = "ic\xCC\xA7in";     // c + combining cedilla
    // The two spellings differ byte for byte, so only normalisation makes them equal.
    EXPECT_NE(composed, decomposed);
    EXPECT_TRUE(canonicallyEqual(composed, decomposed));
    EXPECT_EQ(nfc(decomposed), composed);
    // Dropping the cedilla changes the text, so this is not canonically equal.
    EXPECT_FALSE(canonicallyEqual("icin", composed));
}

TEST(Unicode, LowercasingIgnoresTheUserLocale) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"ISTANBUL", "istanbul"},            // never dotless ı, whatever the locale
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},  // İ keeps its dot as a combining mark
        {"\xC4\xB1", "\xC4\xB1"},             // ı stays ı
        {"\xC3\x87OK", "\xC3\xA7ok"},         // ÇOK
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret capital long I (non-BMP)
    };
    for (const auto& c : cases) EXPECT_EQ(lowercased(c.in), c.out) << c.in;
}

TEST(Unicode, Graphemes) {
    struct Case { std::string s; std::size_t count; };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\r\n", 1},
        {"e\xCC\x81", 1},                                   // e + combining acute
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 1}, // woman technologist (ZWJ)
        {"\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7", 1},             // flag
        {"\xF0\x90\x90\x80x", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(graphemeCount(c.s), c.count) << c.s;

    const std::string s = "ae\xCC\x81z";  // a, é (decomposed), z
    // In "ae\xCC\x81z" the bytes are a at 0, e at 1, the mark at 2 and 3, z at 4, so a prefix of
    // two graphemes takes four bytes and keeps the mark with its e.
    EXPECT_EQ(graphemePrefix(s, 2), "ae\xCC\x81");
    EXPECT_EQ(graphemeSuffix(s, 2), "e\xCC\x81z");
    // Asking for more graphemes than exist returns the whole string.
    EXPECT_EQ(graphemePrefix(s, 9), s);
    // Byte 2 lies inside the e cluster, so it maps to grapheme 1; the end offset 5 maps to the
    // count, 3.
    EXPECT_EQ(graphemeIndexOfByte(s, 2), 1u);
    EXPECT_EQ(graphemeIndexOfByte(s, s.size()), 3u);
    // Cutting to two graphemes appends the marker after the whole second cluster; three graphemes
    // fit, so nothing is cut.
    EXPECT_EQ(truncatedWithEllipsis(s, 2), "ae\xCC\x81\xE2\x80\xA6");
    EXPECT_EQ(truncatedWithEllipsis(s, 3), s);
}

TEST(Unicode, WordsSplitOutsideLettersMarksAndNumbers) {
    using V = std::vector<std::string>;
    EXPECT_EQ(words("Hello, world!"), (V{"Hello", "world"}));
    // Hyphen, underscore, quotes and asterisks all split words.
    EXPECT_EQ(words("\"quoted\" AND* x-y_z"), (V{"quoted", "AND", "x", "y", "z"}));
    EXPECT_EQ(words("ic\xCC\xA7in 42\xC2\xBD"), (V{"ic\xCC\xA7in", "42\xC2\xBD"}));  // mark and ½ (No) kept
    EXPECT_EQ(words("\xF0\x90\x90\x80\xF0\x90\x90\xA8 ok"), (V{"\xF0\x90\x90\x80\xF0\x90\x90\xA8", "ok"}));
    EXPECT_EQ(words("  ,;  "), V{});
    // Split at numbers that are no digits (①, ², Ⅻ); marks and Arabic-Indic digits stay.
    EXPECT_EQ(words("a\u2460b\u00B2c\u216Bd\u0663e ic\u0327in", quillory::text::isLetterMarkOrDigit),
              (V{"a", "b", "c", "d\u0663e", "ic\u0327in"}));
    EXPECT_TRUE(isAllNumbers("2024"));
    EXPECT_TRUE(isAllNumbers("\xD9\xA3\xD9\xA4"));  // Arabic-Indic ٣٤
    EXPECT_FALSE(isAllNumbers("20a4"));
    // An empty string is not all numbers, while it is blank for isBlank.
    EXPECT_FALSE(isAllNumbers(""));
    EXPECT_TRUE(isLetterOrNumber(U'\u0131'));
    EXPECT_TRUE(isLetterOrNumber(U'\u0663'));
    EXPECT_FALSE(isLetterOrNumber(U'\u0301'));  // a mark is not a letter
    EXPECT_FALSE(isLetterOrNumber(U'-'));
}

TEST(Unicode, Trimming) {
    EXPECT_EQ(trimmed(" \t\n hi there \r\n\xE2\x80\xA8"), "hi there");
    // trimmedSpaces removes spaces and tabs at the ends but keeps the newlines, unlike trimmed.
    EXPECT_EQ(trimmedSpaces(" \t\nhi\n \xC2\xA0"), "\nhi\n");
    EXPECT_TRUE(isBlank("\n\r\t \xE2\x80\xA8\xC2\xA0"));
    EXPECT_FALSE(isBlank(" x "));
    EXPECT_TRUE(isBlank(""));
}

TEST(Unicode, InsensitiveSearchReturnsRangesInTheOriginal) {
    struct Case { std::string hay, needle; std::optional<ByteRange> found; };
    const Case cases[] = {
        {"Hello World", "world", ByteRange{6, 11}},
        {"Caf\xC3\xA9 au lait", "cafe", ByteRange{0, 5}},
        {"Cafe\xCC\x81!", "CAF\xC3\x89", ByteRange{0, 6}},     // decomposed haystack
        {"\xC4\xB0stanbul", "istanbul", ByteRange{0, 9}},      // İ folds to i
        {"\xC4\xB1stanbul", "istanbul", std::nullopt},         // ı does not
        {"resume", "r\xC3\xA9sum\xC3\xA9", ByteRange{0, 6}},
        {"e\xCC\x81x", "e", ByteRange{0, 3}},                  // whole cluster only
        {"abc", "\xCC\x81", std::nullopt},                     // folds to nothing
        {"abc", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findInsensitive(c.hay, c.needle), c.found) << c.hay << " / " << c.needle;
        EXPECT_EQ(InsensitiveText(c.hay).find(c.needle), c.found) << c.hay << " / " << c.needle;
    }
    // Bytes run A 0, b 1, space 2, the accented e at 3 and 4, b 5, space 6, a 7, b 8.
    const InsensitiveText folded("Ab \xC3\xA9" "b ab");  // one fold, several searches
    EXPECT_EQ(folded.find("eb"), (ByteRange{3, 6}));
    // Starting at byte 1 skips the first "Ab", leaving the match at 7 to 9.
    EXPECT_EQ(folded.find("ab", 1), (ByteRange{7, 9}));
    // A start beyond the end finds nothing instead of failing.
    EXPECT_EQ(folded.find("ab", 10), std::nullopt);
    EXPECT_EQ(findInsensitive("ab ab", "AB", 1), (ByteRange{3, 5}));
    EXPECT_EQ(findInsensitive("ab", "ab", 5), std::nullopt);
}

TEST(Unicode, Utf16OffsetsAndRepair) {
    const std::string s = "a\xF0\x9F\x98\x80" "b";  // a, 😀, b
    EXPECT_EQ(utf16Offset(s, 1), 1u);
    // Byte 5 follows a (one UTF-16 unit) and the four-byte emoji (two units), giving 3; the b adds
    // one more for a length of 4.
    EXPECT_EQ(utf16Offset(s, 5), 3u);
    EXPECT_EQ(utf16Length(s), 4u);
    // An invalid byte is replaced by a replacement sequence while valid input passes through
    // unchanged.
    EXPECT_EQ(validUtf8("ok\xFF!"), "ok\xEF\xBF\xBD!");
    EXPECT_EQ(validUtf8(s), s);
    EXPECT_TRUE(alphabeticallyBefore("blue", "chair"));
    EXPECT_TRUE(alphabeticallyBefore("z", "\xC3\xA7"));  // code point order, not localised
}
