#include "app/views/workspace/results/search_snippet.h"

#include "app/look/palette.h"
#include "core/retrieval/search_highlight.h"
#include "core/text/unicode.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace quillory::SearchSnippet {
namespace {

constexpr int before = 35;
constexpr int after = 140;
const QChar ellipsis(0x2026);

bool isBreak(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }
// A space of the passage: a space, or a line break that the passage shows as one.
bool isSpace(QChar c) { return c == QLatin1Char(' ') || isBreak(c); }

// The characters a reader sees in a text. Below U+0300 (Latin, its extensions, IPA, spacing
// modifiers) every code unit is a character of its own, but for a carriage return before a
// line feed; that spares most texts the Unicode break rules.
class Characters {
public:
    explicit Characters(const QString& text) : text_(text) {
        simple_ = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300 && c != QLatin1Char('\r'); });
        if (!simple_) finder_.emplace(QTextBoundaryFinder::Grapheme, text);
    }

    bool isBoundary(qsizetype position) {
        if (simple_) return true;
        finder_->setPosition(position);
        return finder_->isAtBoundary();
    }

    // `count` characters before (negative) or after `position`, or as far as the text goes.
    qsizetype moved(qsizetype position, int count) {
        if (simple_) return std::clamp<qsizetype>(position + count, 0, text_.size());
        finder_->setPosition(position);
        qsizetype reached = position;
        for (int i = 0; i < std::abs(count); ++i) {
            const qsizetype next = count < 0 ? finder_->toPreviousBoundary() : finder_->toNextBoundary();
            if (next < 0) break;
            reached = next;
        }
        return reached;
    }

private:
    const QString& text_;
    bool simple_ = true;
    std::optional<QTextBoundaryFinder> finder_;
};

// The text with every line break (a carriage return and line feed together being one) shown
// as a space.
QString flattened(QStringView text) {
    QString flat;
    flat.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        flat.append(isBreak(c) ? QChar(QLatin1Char(' ')) : c);
    }
    return flat;
}

// The first occurrence of `word` in `text` ignoring case, starting and ending between two
// characters: "e" is not found in an "e" that carries a combining accent.
std::optional<std::pair<qsizetype, qsizetype>> find(const QString& text, const QString& word, Characters& characters) {
    if (word.isEmpty()) return std::nullopt;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0) return std::nullopt;
        const qsizetype end = at + word.size();
        if (characters.isBoundary(at) && characters.isBoundary(end)) return std::pair(at, end);
        from = at + 1;
    }
}

}  // namespace

QString searchWord(const QString& query) {
    const std::vector<std::string> pieces = text::words(query.toStdString());
    return pieces.empty() ? query : QString::fromStdString(pieces.front());
}

TintedText highlighted(const QString& text, const QString& query) {
    TintedText tinted{text, {}};
    if (query.isEmpty() || text.isEmpty()) return tinted;
    for (const TextRange& range : SearchHighlight::ranges(text.toStdString(), query.toStdString())) {
        // A range that does not lie inside the text is left unmarked.
        if (range.begin < range.end && range.end <= static_cast<std::size_t>(text.size())) tinted.tinted.push_back(range);
    }
    return tinted;
}

QString passageText(const QString& text, const QString& query) {
    if (text.isEmpty()) return QCoreApplication::translate("SearchSnippet", "No recognized text");
    // Canonically composed, so that a precomposed letter and one built from its parts compare
    // alike; shown the same.
    const QString word = searchWord(query).normalized(QString::NormalizationForm_C);
    // Line breaks read as spaces. A word with spaces in it is looked for in the flattened text;
    // any other is found alike in the text as it is, which is flattened only where it shows
    // (the texts are long, the passages short). A carriage return before a line feed is one
    // character either way.
    const QString raw = text.normalized(QString::NormalizationForm_C);
    const QString source = std::any_of(word.cbegin(), word.cend(), isSpace) ? flattened(raw) : raw;

    Characters characters(source);
    const auto match = find(source, word, characters);
    if (!match) return flattened(source);

    qsizetype start = characters.moved(match->first, -before);
    qsizetype end = characters.moved(match->second, after);
    if (start > 0) {
        const auto space = std::find_if(source.cbegin() + start, source.cbegin() + match->first, isSpace);
        if (space != source.cbegin() + match->first) {
            start = space - source.cbegin() + 1;
            if (source.at(start - 1) == QLatin1Char('\r') && start < match->first && source.at(start) == QLatin1Char('\n')) ++start;
        }
    }
    if (end < source.size()) {
        for (qsizetype i = end - 1; i >= match->second; --i) {
            if (!isSpace(source.at(i))) continue;
            end = i;
            if (source.at(i) == QLatin1Char('\n') && i - 1 >= match->second && source.at(i - 1) == QLatin1Char('\r')) --end;
            break;
        }
    }
    QString shown;
    shown.reserve(end - start + 2);
    if (start > 0) shown.append(ellipsis);
    shown.append(flattened(QStringView(source).mid(start, end - start)));
    if (end < source.size()) shown.append(ellipsis);
    return shown;
}

TintedText passage(const QString& text, const QString& query) {
    // "No recognized text" is never marked, whatever the query.
    if (text.isEmpty()) return {passageText(text, query), {}};
    return highlighted(passageText(text, query), query);
}

QList<QTextLayout::FormatRange> formats(const std::vector<TextRange>& tinted) {
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(static_cast<qsizetype>(tinted.size()));
    QTextCharFormat mark;
    mark.setBackground(Palette::withOpacity(Palette::accent(), 0.3));
    mark.setForeground(Palette::primary());
    for (const TextRange& range : tinted) {
        ranges.append({static_cast<int>(range.begin), static_cast<int>(range.end - range.begin), mark});
    }
    return ranges;
}

}  // namespace quillory::SearchSnippet
