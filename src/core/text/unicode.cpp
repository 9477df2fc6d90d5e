/*
 * Implements the UTF-8 text helpers. Normalisation, case mapping and folding convert to UTF-16 for
 * ICU, while code-point scans, trims and offsets walk the UTF-8 directly. Every decode path reads
 * invalid bytes as U+FFFD, so malformed input is read rather than rejected; failed ICU statuses
 * become std::runtime_error through check. Grapheme work goes through one thread-local break
 * iterator. InsensitiveText folds each cluster on its own and keeps a map from folded offsets back
 * to cluster boundaries, so matches are reported in the haystack's bytes. Pure-ASCII input skips
 * ICU in nfc, lowercased, folded and graphemeCount.
 */
#include "core/text/unicode.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace quillory::text {
namespace {

using U16 = std::u16string;

// A code point above U+FFFF becomes a surrogate pair. Reserving the byte count is an upper bound,
// because each UTF-8 byte yields at most one UTF-16 unit.
U16 toUtf16(std::string_view s) {
    U16 out;
    out.reserve(s.size());
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(s.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    while (i < n) {
        UChar32 c;
        U8_NEXT_OR_FFFD(p, i, n, c);
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

// U16_NEXT returns an unpaired surrogate as it stands, so it is replaced with U+FFFD here to keep
// the UTF-8 output well formed.
std::string fromUtf16(const U16& s) {
    std::string out;
    out.reserve(s.size());
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(s.size());
    while (i < n) {
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        if (U_IS_SURROGATE(c)) c = 0xFFFD;
        char buf[4];
        std::int32_t len = 0;
        UBool error = false;
        U8_APPEND(reinterpret_cast<std::uint8_t*>(buf), len, 4, c, error);
        (void)error;  // four bytes always suffice
        out.append(buf, static_cast<std::size_t>(len));
    }
    return out;
}

void check(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

const UNormalizer2* nfcInstance() {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFCInstance(&status);
    check(status, "NFC");
    return n;
}

const UNormalizer2* nfdInstance() {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFDInstance(&status);
    check(status, "NFD");
    return n;
}

// Returns the input unchanged when ICU reports it already normalised. Otherwise it tries a buffer
// of twice the length plus 8; on overflow, ICU's returned length is the exact size for a second
// call.
U16 normalize16(const UNormalizer2* normalizer, const U16& in) {
    UErrorCode status = U_ZERO_ERROR;
    if (unorm2_isNormalized(normalizer, reinterpret_cast<const UChar*>(in.data()),
                            static_cast<std::int32_t>(in.size()), &status) &&
        U_SUCCESS(status)) {
        return in;
    }
    status = U_ZERO_ERROR;
    U16 out(in.size() * 2 + 8, u'\0');
    auto len = unorm2_normalize(normalizer, reinterpret_cast<const UChar*>(in.data()),
                                static_cast<std::int32_t>(in.size()),
                                reinterpret_cast<UChar*>(out.data()),
                                static_cast<std::int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(static_cast<std::size_t>(len), u'\0');
        len = unorm2_normalize(normalizer, reinterpret_cast<const UChar*>(in.data()),
                               static_cast<std::int32_t>(in.size()),
                               reinterpret_cast<UChar*>(out.data()), len, &status);
    }
    check(status, "normalize");
    out.resize(static_cast<std::size_t>(len));
    return out;
}

// ASCII is already NFC, and its lowercase and fold are the A–Z shift, so callers skip ICU when
// this holds.
bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Uses the same two-pass sizing as normalize16. A full case mapping can lengthen text (ß
// uppercases to SS), so the first buffer may overflow, and the reported length sizes the retry.
template <typename Mapper>
std::string mapCase(std::string_view s, Mapper mapper) {
    const U16 in = toUtf16(s);
    U16 out(in.size() + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    auto len = mapper(reinterpret_cast<UChar*>(out.data()), static_cast<std::int32_t>(out.size()),
                      reinterpret_cast<const UChar*>(in.data()), static_cast<std::int32_t>(in.size()),
                      &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(static_cast<std::size_t>(len), u'\0');
        len = mapper(reinterpret_cast<UChar*>(out.data()), len, reinterpret_cast<const UChar*>(in.data()),
                     static_cast<std::int32_t>(in.size()), &status);
    }
    check(status, "case mapping");
    out.resize(static_cast<std::size_t>(len));
    return fromUtf16(out);
}

// One grapheme break iterator per thread: opening one costs far more than using it.
struct BreakIterator {
    UBreakIterator* iterator = nullptr;
    UText* text = nullptr;
    BreakIterator() {
        UErrorCode status = U_ZERO_ERROR;
        // The empty locale selects ICU's root rules for character (grapheme cluster) breaks.
        iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        check(status, "grapheme iterator");
    }
    ~BreakIterator() {
        if (text) utext_close(text);
        ubrk_close(iterator);
    }
    std::vector<std::size_t> boundaries(std::string_view s) {
        UErrorCode status = U_ZERO_ERROR;
        // Passing the previous UText lets ICU reuse it instead of opening a new one, so each call
        // only retargets the iterator at s.
        text = utext_openUTF8(text, s.data(), static_cast<std::int64_t>(s.size()), &status);
        check(status, "utext");
        ubrk_setUText(iterator, text, &status);
        check(status, "grapheme iterator");
        std::vector<std::size_t> out;
        for (auto b = ubrk_first(iterator); b != UBRK_DONE; b = ubrk_next(iterator)) {
            out.push_back(static_cast<std::size_t>(b));
        }
        // Makes the last entry s.size(), so callers can take b.size() - 1 as the cluster count and
        // b[k + 1] as the end of cluster k.
        if (out.empty() || out.back() != s.size()) out.push_back(s.size());
        return out;
    }
};

// Decodes the code point at byte i and advances i.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    std::int32_t at = static_cast<std::int32_t>(i);
    UChar32 c;
    U8_NEXT_OR_FFFD(reinterpret_cast<const std::uint8_t*>(s.data()), at, static_cast<std::int32_t>(s.size()), c);
    i = static_cast<std::size_t>(at);
    return static_cast<char32_t>(c);
}

// Steps back one code point from byte i, never before 0; the trims use it to scan from the end.
char32_t previousCodePoint(std::string_view s, std::size_t& i) {
    std::int32_t at = static_cast<std::int32_t>(i);
    UChar32 c;
    U8_PREV_OR_FFFD(reinterpret_cast<const std::uint8_t*>(s.data()), 0, at, c);
    i = static_cast<std::size_t>(at);
    return static_cast<char32_t>(c);
}

std::string foldAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

std::string nfc(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    return fromUtf16(normalize16(nfcInstance(), toUtf16(s)));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    // Identical bytes skip normalisation; other pairs are compared in NFC.
    if (a == b) return true;
    return nfc(a) == nfc(b);
}

bool alphabeticallyBefore(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order.
    return nfc(a) < nfc(b);
}

std::string lowercased(std::string_view s) {
    if (isAscii(s)) return foldAscii(s);
    return mapCase(s, [](UChar* d, std::int32_t dc, const UChar* src, std::int32_t sc, UErrorCode* st) {
        return u_strToLower(d, dc, src, sc, "", st);
    });
}

std::string uppercased(std::string_view s) {
    return mapCase(s, [](UChar* d, std::int32_t dc, const UChar* src, std::int32_t sc, UErrorCode* st) {
        return u_strToUpper(d, dc, src, sc, "", st);
    });
}

std::vector<std::size_t> graphemeBoundaries(std::string_view s) {
    // An empty string gives {0} without touching the iterator, which graphemeCount turns into 0.
    if (s.empty()) return {0};
    // Each thread gets its own iterator, because the iterator and its UText are retargeted on
    // every call.
    thread_local BreakIterator iterator;
    return iterator.boundaries(s);
}

std::size_t graphemeCount(std::string_view s) {
    if (isAscii(s)) {
        // CR LF is the one ASCII pair that forms a single cluster.
        std::size_t count = s.size();
        // Example: "a\r\nb" has 4 bytes and one CR LF pair, so it has 3 clusters.
        for (std::size_t i = 1; i < s.size(); ++i) {
            if (s[i - 1] == '\r' && s[i] == '\n') --count;
        }
        return count;
    }
    return graphemeBoundaries(s).size() - 1;
}

std::string graphemePrefix(std::string_view s, std::size_t n) {
    const auto b = graphemeBoundaries(s);
    // When n + 1 >= b.size(), s has at most n clusters. Otherwise b[n] is where cluster n starts:
    // for "abc" with n = 2, b = {0, 1, 2, 3} and the prefix is "ab".
    if (n + 1 >= b.size()) return std::string(s);
    return std::string(s.substr(0, b[n]));
}

std::string graphemeSuffix(std::string_view s, std::size_t n) {
    const auto b = graphemeBoundaries(s);
    const std::size_t count = b.size() - 1;
    if (n >= count) return std::string(s);
    // The last n clusters start at b[count - n]; for "abc" with n = 1 that is byte 2, giving "c".
    return std::string(s.substr(b[count - n]));
}

std::size_t graphemeIndexOfByte(std::string_view s, std::size_t byte) {
    const auto b = graphemeBoundaries(s);
    // The boundary before the first one greater than byte is the start of byte's cluster. For
    // "abc" with byte 3, upper_bound lands at index 4, giving 3, the cluster count.
    auto it = std::upper_bound(b.begin(), b.end(), byte);
    return static_cast<std::size_t>(it - b.begin()) - 1;
}

std::string truncatedWithEllipsis(std::string_view s, std::size_t n) {
    const auto b = graphemeBoundaries(s);
    // b.size() - 1 is the cluster count, so the ellipsis is added only when clusters are cut off.
    if (b.size() - 1 <= n) return std::string(s);
    return std::string(s.substr(0, b[n])) + "\u2026";
}

bool isLetterMarkOrNumber(char32_t c) {
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isLetterOrNumber(char32_t c) {
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool isLetterMarkOrDigit(char32_t c) {
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

std::vector<std::string> words(std::string_view s) { return words(s, isLetterMarkOrNumber); }

// Tests each code point, not each cluster, so with isLetterOrNumber a combining mark splits a
// word. A separator is dropped and start moves past it, so adjacent separators give no empty
// piece: "a, b" yields "a" and "b".
std::vector<std::string> words(std::string_view s, bool (*isPart)(char32_t)) {
    std::vector<std::string> out;
    std::size_t i = 0;
    std::size_t start = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        const char32_t c = nextCodePoint(s, i);
        if (!isPart(c)) {
            if (at > start) out.emplace_back(s.substr(start, at - start));
            start = i;
        }
    }
    if (s.size() > start) out.emplace_back(s.substr(start));
    return out;
}

bool isAllNumbers(std::string_view s) {
    if (s.empty()) return false;
    std::size_t i = 0;
    while (i < s.size()) {
        if ((U_GET_GC_MASK(static_cast<UChar32>(nextCodePoint(s, i))) & U_GC_N_MASK) == 0) return false;
    }
    return true;
}

bool isWhitespace(char32_t c) {
    // Tab is a control character (Cc), not Zs, so it is listed on its own.
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c) {
    return isWhitespace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

namespace {
template <typename Pred>
std::string trimWith(std::string_view s, Pred pred) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        if (!pred(nextCodePoint(s, next))) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t prev = end;
        if (!pred(previousCodePoint(s, prev))) break;
        end = prev;
    }
    return std::string(s.substr(begin, end - begin));
}
}  // namespace

std::string trimmedSpaces(std::string_view s) { return trimWith(s, isWhitespace); }
std::string trimmed(std::string_view s) { return trimWith(s, isWhitespaceOrNewline); }

// Uses the White_Space property, which is wider than isWhitespace and includes line breaks. An
// empty string counts as blank.
bool isBlank(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (!u_isUWhiteSpace(static_cast<UChar32>(nextCodePoint(s, i)))) return false;
    }
    return true;
}

// Decomposes first so accents become separate non-spacing marks, then case-folds. The folded text
// is decomposed again before category Mn is dropped, and the result is recomposed to NFC. Example:
// "É" becomes E plus U+0301, then e plus U+0301, then "e".
std::string folded(std::string_view s) {
    if (isAscii(s)) return foldAscii(s);
    const U16 decomposed = normalize16(nfdInstance(), toUtf16(s));
    U16 caseFolded(decomposed.size() + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    auto len = u_strFoldCase(reinterpret_cast<UChar*>(caseFolded.data()), static_cast<std::int32_t>(caseFolded.size()),
                             reinterpret_cast<const UChar*>(decomposed.data()),
                             static_cast<std::int32_t>(decomposed.size()), U_FOLD_CASE_DEFAULT, &status);
    // Uses the same overflow retry as mapCase, sized by the length ICU reports.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        caseFolded.assign(static_cast<std::size_t>(len), u'\0');
        len = u_strFoldCase(reinterpret_cast<UChar*>(caseFolded.data()), len,
                            reinterpret_cast<const UChar*>(decomposed.data()),
                            static_cast<std::int32_t>(decomposed.size()), U_FOLD_CASE_DEFAULT, &status);
    }
    check(status, "case folding");
    caseFolded.resize(static_cast<std::size_t>(len));
    const U16 again = normalize16(nfdInstance(), caseFolded);
    U16 out;
    out.reserve(again.size());
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(again.size());
    while (i < n) {
        const std::int32_t at = i;
        UChar32 c;
        U16_NEXT(again.data(), i, n, c);
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        out.append(again, static_cast<std::size_t>(at), static_cast<std::size_t>(i - at));
    }
    return fromUtf16(normalize16(nfcInstance(), out));
}

std::optional<ByteRange> findInsensitive(std::string_view haystack, std::string_view needle, std::size_t from) {
    // An empty folded needle, or a from past the end, returns none before the whole haystack is
    // folded.
    if (folded(needle).empty() || from > haystack.size()) return std::nullopt;
    return InsensitiveText(haystack).find(needle, from);
}

// Folds cluster by cluster, so every folded byte belongs to one cluster and foldStart_[k] is where
// cluster k's fold begins. A cluster that folds to nothing gets the same start as the next one.
InsensitiveText::InsensitiveText(std::string_view haystack) : bounds_(graphemeBoundaries(haystack)) {
    const std::size_t clusters = bounds_.size() - 1;
    foldStart_.resize(clusters + 1);
    for (std::size_t k = 0; k < clusters; ++k) {
        foldStart_[k] = fold_.size();
        fold_ += folded(haystack.substr(bounds_[k], bounds_[k + 1] - bounds_[k]));
    }
    foldStart_[clusters] = fold_.size();
}

// Searches the folded text and accepts a hit only if it begins and ends at a cluster's folded
// start. Those clusters are then mapped back to haystack bytes; any other hit resumes the search
// one byte later.
std::optional<ByteRange> InsensitiveText::find(std::string_view needle, std::size_t from) const {
    const std::string key = folded(needle);
    if (key.empty() || from > bounds_.back()) return std::nullopt;
    const std::size_t clusters = bounds_.size() - 1;
    // lower_bound rounds from up to a cluster boundary, so a from inside a cluster starts the
    // search at the next one.
    const auto firstCluster = static_cast<std::size_t>(std::lower_bound(bounds_.begin(), bounds_.end(), from) - bounds_.begin());
    if (firstCluster > clusters) return std::nullopt;
    std::size_t pos = foldStart_[firstCluster];
    while ((pos = fold_.find(key, pos)) != std::string::npos) {
        const std::size_t endPos = pos + key.size();
        // The last cluster starting at pos (clusters that fold to nothing are skipped),
        // and the first cluster starting at the end.
        auto startIt = std::upper_bound(foldStart_.begin() + static_cast<std::ptrdiff_t>(firstCluster),
                                        foldStart_.end(), pos);
        auto endIt = std::lower_bound(foldStart_.begin(), foldStart_.end(), endPos);
        // Example: "Éa" has bounds_ {0, 2, 3} and foldStart_ {0, 1, 2}. Needle "E" folds to "e",
        // found at pos 0 with endPos 1; clusters 0 and 1 match, giving bytes 0 to 2.
        if (startIt != foldStart_.begin() && *(startIt - 1) == pos && endIt != foldStart_.end() && *endIt == endPos) {
            const auto ks = static_cast<std::size_t>(startIt - foldStart_.begin()) - 1;
            const auto ke = static_cast<std::size_t>(endIt - foldStart_.begin());
            if (ks >= firstCluster && ks < ke) return ByteRange{bounds_[ks], bounds_[ke]};
        }
        ++pos;
    }
    return std::nullopt;
}

// Counts one unit below U+10000 and two above. An offset inside a multi-byte sequence counts that
// code point whole, since nextCodePoint reads past stop. "a😀" has 5 bytes and 3 units.
std::size_t utf16Offset(std::string_view s, std::size_t byte) {
    std::size_t units = 0;
    std::size_t i = 0;
    const std::size_t stop = std::min(byte, s.size());
    while (i < stop) {
        units += nextCodePoint(s, i) > 0xFFFF ? 2 : 1;
    }
    return units;
}

std::size_t utf16Length(std::string_view s) { return utf16Offset(s, s.size()); }

std::u32string codePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) out.push_back(nextCodePoint(s, i));
    return out;
}

std::string utf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) {
        // Values above U+10FFFF and surrogates cannot be encoded in UTF-8, so they become U+FFFD
        // and U8_APPEND always writes one to four bytes into buf.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        char buf[4];
        std::int32_t len = 0;
        UBool error = false;
        U8_APPEND(reinterpret_cast<std::uint8_t*>(buf), len, 4, static_cast<UChar32>(c), error);
        (void)error;
        out.append(buf, static_cast<std::size_t>(len));
    }
    return out;
}

// Decoding turns each invalid sequence into U+FFFD, and re-encoding writes the result back as
// UTF-8.
std::string validUtf8(std::string_view s) { return utf8(codePoints(s)); }

}  // namespace quillory::text
