// What a search shows of a screenshot's recognised text: the words that match the query
// marked, and the passage of a result row around the query's first word.
//
// Characters are counted as a reader sees them (a letter with its marks, or an emoji, is one);
// positions are UTF-16 offsets, as Qt counts text.
#pragma once

#include "core/retrieval/text_range.h"

#include <QList>
#include <QString>
#include <QTextLayout>

#include <vector>

namespace quillory {

// A text with the stretches to mark.
struct TintedText {
    QString text;
    // UTF-16 ranges of `text`, sorted, never overlapping.
    std::vector<TextRange> tinted;

    bool operator==(const TintedText&) const = default;
};

namespace SearchSnippet {

// The query's first run of letters and digits; the whole query when it has none.
QString searchWord(const QString& query);

// `text` with every word that begins with one of the query's terms marked (ignoring case and
// accents); nothing is marked for an empty query.
TintedText highlighted(const QString& text, const QString& query);

// The passage of a result row. An empty text gives "No recognized text", unmarked. Otherwise
// line breaks become spaces and the first occurrence of the search word (ignoring case, not
// accents; inside a longer word too) is framed by up to 35 characters before it and 140 after
// it, the frame pulled in to the first space before the word and the last space after it, with
// "…" on each side that was cut. Without an occurrence, the whole text. Marked as
// highlighted() marks.
TintedText passage(const QString& text, const QString& query);
// The passage's text alone, without its marks.
QString passageText(const QString& text, const QString& query);

// The marks as text formats: the accent at 30 % behind, the primary colour in front. Read the
// colours anew for each paint (they follow the appearance).
QList<QTextLayout::FormatRange> formats(const std::vector<TextRange>& tinted);

}  // namespace SearchSnippet
}  // namespace quillory
