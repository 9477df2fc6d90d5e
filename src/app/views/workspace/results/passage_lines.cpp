/*
 * Breaks a passage into lines by adding up per-code-point advances kept in a cache, instead of
 * laying the text out. breaks() walks the UTF-16 units, joins surrogate pairs, and ends a line at
 * its last space once the next character would overflow. lineText() and cutShort() read back a
 * Lines result, so they must be given the same text that breaks() saw.
 */
#include "app/views/workspace/results/passage_lines.h"

#include <QChar>

namespace quillory {

namespace {

// Code points below this value are kept in a flat table indexed by the code point; all others go
// in the hash.
constexpr char32_t tableEnd = 0x300;
// Past the break, enough for any line to overflow its width.
constexpr int overflow = 32;
const QChar ellipsis(0x2026);

}  // namespace

// Every table slot starts at -1, which means not yet measured.
PassageLines::PassageLines(const QFont& font) : font_(font), metrics_(font), latin_(tableEnd, -1) {}

qreal PassageLines::advance(char32_t codePoint) const {
    if (codePoint < tableEnd) {
        qreal& width = latin_[codePoint];
        // Each code point is measured from the font only on its first use, then read from the
        // cache.
        if (width < 0) width = metrics_.horizontalAdvance(QString::fromUcs4(&codePoint, 1));
        return width;
    }
    const auto found = others_.constFind(codePoint);
    if (found != others_.constEnd()) return *found;
    const qreal width = metrics_.horizontalAdvance(QString::fromUcs4(&codePoint, 1));
    others_.insert(codePoint, width);
    return width;
}

PassageLines::Lines PassageLines::breaks(const QString& text, qreal width, int most) const {
    Lines lines;
    const int length = static_cast<int>(text.size());
    int position = 0;
    // Stops after `most` lines; whatever text is left is reported through `more` and `next`.
    while (position < length && static_cast<int>(lines.starts.size()) < most) {
        lines.starts.push_back(position);
        qreal x = 0;
        // Just after the last space of this line: where it breaks when a word overflows.
        int afterSpace = -1;
        int i = position;
        while (i < length) {
            // A high surrogate at the very end has no partner, so it is read as a unit of its own.
            const char32_t c = text.at(i).isHighSurrogate() && i + 1 < length
                                   ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                   : text.at(i).unicode();
            const int units = c > 0xFFFF ? 2 : 1;
            const qreal w = advance(c);
            // Spaces hang at the end of a line; marks stay with their letter.
            const bool hangs = c == U' ' || QChar::isMark(c);
            // `i > position` keeps at least one character on every line, even one wider than
            // `width`, so the outer loop always moves on. Example: "hello world" at 10 per
            // character and width 60: "hello " ends at x 60 with afterSpace 6, then "w" would
            // reach 70, so the next line starts at 6.
            if (!hangs && x + w > width && i > position) {
                // If the line holds no space after its start, the word is cut at the overflowing
                // character instead.
                if (afterSpace > position) i = afterSpace;
                break;
            }
            x += w;
            i += units;
            if (c == U' ') afterSpace = i;
        }
        position = i;
    }
    lines.more = position < length;
    lines.next = position;
    return lines;
}

QString PassageLines::lineText(const QString& text, const Lines& lines, std::size_t line) {
    const int start = lines.starts[line];
    // The last line runs to the end of the text, even when breaks() stopped early because of
    // `most`.
    const int end = line + 1 < lines.starts.size() ? lines.starts[line + 1] : static_cast<int>(text.size());
    QString piece = text.mid(start, end - start);
    while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
    return piece;
}

QString PassageLines::cutShort(const QString& text, const Lines& lines, const QFontMetricsF& metrics, qreal width) {
    const int start = lines.starts.back();
    // Only the last line and `overflow` more units are elided, so a long passage is never measured
    // whole; the extra units make sure the cut gets its "…".
    QString cut = metrics.elidedText(text.mid(start, lines.next - start + overflow), Qt::ElideRight, width);
    if (!cut.endsWith(ellipsis)) return cut;
    // "report…", but "approval. …": after punctuation the space keeps the dots apart.
    qsizetype end = cut.size() - 1;
    while (end > 0 && cut.at(end - 1) == QLatin1Char(' ')) --end;
    // The cut is returned as it is when no space stands before the "…", when it is nothing but
    // spaces, or when the character before the spaces is not a letter or digit.
    if (end == cut.size() - 1 || end == 0 || !cut.at(end - 1).isLetterOrNumber()) return cut;
    // Otherwise the spaces are dropped: "the report …" becomes "the report…".
    return cut.left(end) + ellipsis;
}

}  // namespace quillory
