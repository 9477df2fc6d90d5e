// Where the lines of a result row's passage break, worked out fast enough to measure every row
// of a list of 20,000: words wrap at spaces and a word longer than a line is cut between
// characters, with each character's advance read from the font once and kept (kerning is left
// out, so a drawn line is never cut short by the measure). The row draws its lines exactly
// where this breaks them, so what was measured is what is drawn.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <vector>

namespace quillory {

class PassageLines {
public:
    explicit PassageLines(const QFont& font);

    const QFont& font() const { return font_; }

    struct Lines {
        // Where each line starts, at most the lines asked for.
        std::vector<int> starts;
        // The text goes on after the last of them, from `next`.
        bool more = false;
        int next = 0;
    };
    Lines breaks(const QString& text, qreal width, int most) const;

    // The text of line `line` of `lines` without the spaces it ends with.
    static QString lineText(const QString& text, const Lines& lines, std::size_t line);
    // The last of `lines` cut short with "…" at `width` (the text goes on after it), read from
    // the line and a little of what follows, not from the whole text; no space between a word
    // and the "…".
    static QString cutShort(const QString& text, const Lines& lines, const QFontMetricsF& metrics, qreal width);

private:
    qreal advance(char32_t codePoint) const;

    QFont font_;
    QFontMetricsF metrics_;
    // Below U+0300 in a table (most texts), the rest in a hash; unread ones are negative.
    mutable std::vector<qreal> latin_;
    mutable QHash<char32_t, qreal> others_;
};

}  // namespace quillory
