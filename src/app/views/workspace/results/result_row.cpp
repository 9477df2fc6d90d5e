/*
 * Paints each row of the results list as a card: either a memory, with its app icon, app name,
 * time and a passage of several lines with search matches tinted, or a row offering earlier
 * matches. Line breaks come from PassageLines and are cached per memory id, so sizeHint() and
 * paint() use the same lines. The cache and both line heights are rebuilt whenever the query or
 * the passage width changes, and forget() empties them. Item sizes and card rects both add edge
 * padding above the first row and below the last, and row spacing below every other row.
 */
#include "app/views/workspace/results/result_row.h"

#include "app/look/app_icon.h"
#include "app/look/focus_ring.h"
#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/tabular_digits.h"
#include "app/model/app_model.h"
#include "app/views/workspace/results/result_rows.h"

#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace quillory {
namespace {

constexpr int iconSide = 13;
constexpr int lineSpacingInRow = 7;
constexpr int nameTimeGap = 6;
constexpr qreal cardRadius = 7;
constexpr qreal earlierRadius = 6;
constexpr int earlierPadding = 12;

QFont nameFont() { return Fonts::system(13, QFont::Medium); }
QFont captionFont() { return Fonts::style(Fonts::TextStyle::caption); }
QFont earlierFont() { return Fonts::style(Fonts::TextStyle::callout); }

// Formats of `ranges` shifted by `-offset` and cut to [0, length).
QList<QTextLayout::FormatRange> shifted(const QList<QTextLayout::FormatRange>& ranges, int offset, int length) {
    // Each range is cut to the line's piece, and ranges wholly outside it are dropped. Example: a
    // range at 40 of length 8, with offset 36 and length 10, becomes start 4 and length 6.
    QList<QTextLayout::FormatRange> moved;
    for (QTextLayout::FormatRange range : ranges) {
        const int start = std::max(range.start - offset, 0);
        const int end = std::min(range.start + range.length - offset, length);
        if (end <= start) continue;
        range.start = start;
        range.length = end - start;
        moved.append(range);
    }
    return moved;
}

// One line of text with its marks, its top left at `origin`.
void drawLine(QPainter& painter, const QString& text, const QList<QTextLayout::FormatRange>& formats, const QPointF& origin) {
    // A one-line QTextLayout is used rather than drawText, so the format ranges can tint parts of
    // the line.
    QTextLayout layout(text, painter.font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    layout.draw(&painter, origin);
}

}  // namespace

ResultRow::ResultRow(AppModel& model, ResultRows& rows, QListView* view)
    : QStyledItemDelegate(view), model_(model), rows_(rows), view_(view) {
    // The hover attribute and mouse tracking make the paint option carry State_MouseOver, which
    // the hover fill depends on.
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->setMouseTracking(true);
}

qreal ResultRow::passageWidth() const {
    // The body width left for the passage, after column padding on both sides, the accent bar and
    // body padding on both sides.
    return view_->viewport()->width() - 2 * columnPadding - barWidth - 2 * bodyPadding;
}

void ResultRow::forget() {
    measured_.clear();
    measuredFor_.clear();
    // -1 never equals a real width, so the next call to measured() rebuilds everything.
    measuredWidth_ = -1;
}

ResultRow::Measured& ResultRow::measured(const Memory& memory) const {
    const qreal width = passageWidth();
    // A new query or width changes the passage or where it wraps, so every cached entry is
    // dropped. The first call also builds PassageLines and the two line heights that sizeHint()
    // and the painting code read.
    if (model_.query() != measuredFor_ || width != measuredWidth_ || !lineBreaks_) {
        measured_.clear();
        measuredFor_ = model_.query();
        measuredWidth_ = width;
        lineBreaks_.emplace(captionFont());
        firstLineHeight_ = std::max(iconSide, static_cast<int>(std::ceil(QFontMetricsF(nameFont()).height())));
        captionLineHeight_ = QFontMetricsF(captionFont()).height();
    }
    auto found = measured_.find(memory.id);
    if (found == measured_.end()) {
        Measured entry;
        entry.passage = SearchSnippet::passageText(QString::fromStdString(memory.text), measuredFor_);
        entry.lines = lineBreaks_->breaks(entry.passage, width, passageLines);
        found = measured_.emplace(memory.id, std::move(entry)).first;
    }
    return found->second;
}

const std::vector<TextRange>& ResultRow::tinted(const Memory& memory, Measured& entry) const {
    // Tints are worked out only when a passage is drawn or asked for, not while sizeHint()
    // measures rows, and they are kept in the entry afterwards.
    if (!entry.tinted) {
        // "No recognized text" is never marked.
        entry.tinted = memory.text.empty() ? std::vector<TextRange>() : SearchSnippet::highlighted(entry.passage, measuredFor_).tinted;
    }
    return *entry.tinted;
}

TintedText ResultRow::passage(const Memory& memory) const {
    Measured& entry = measured(memory);
    return {entry.passage, tinted(memory, entry)};
}

int ResultRow::passageLineCount(const Memory& memory) const {
    // Never less than one, so an empty passage still reserves one caption line.
    return std::max<int>(1, static_cast<int>(measured(memory).lines.starts.size()));
}

QRect ResultRow::cardRect(const QRect& item, int row) const {
    // Uses the same padding rule as sizeHint(), so the card fits inside the item the view hands
    // over.
    const int top = row == 0 ? edgePadding : 0;
    const int bottom = row == rows_.rowCount() - 1 ? edgePadding : rowSpacing;
    return item.adjusted(columnPadding, top, -columnPadding, -bottom);
}

QSize ResultRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int row = index.row();
    int card = 0;
    if (rows_.isEarlierRow(row)) {
        card = static_cast<int>(std::ceil(QFontMetricsF(earlierFont()).height())) + 2 * earlierPadding;
    } else if (const Memory* memory = rows_.memory(row)) {
        const int lines = passageLineCount(*memory);
        // Padding above and below, the first line, the gap, then the caption lines with
        // lineSpacing between them. This is rounded up once, so fractions do not pile up line by
        // line.
        card = 2 * bodyVerticalPadding + firstLineHeight_ + lineSpacingInRow +
               static_cast<int>(std::ceil(lines * captionLineHeight_ + (lines - 1) * lineSpacing));
    }
    const int top = row == 0 ? edgePadding : 0;
    const int bottom = row == rows_.rowCount() - 1 ? edgePadding : rowSpacing;
    // The item spans the viewport width, and its height adds the padding that cardRect() later
    // takes back off.
    return QSize(view_->viewport()->width(), card + top + bottom);
}

void ResultRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    const QRectF card = cardRect(option.rect, row);
    const bool hovering = option.state & QStyle::State_MouseOver;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (rows_.isEarlierRow(row)) {
        paintEarlier(*painter, card, hovering);
    } else if (const Memory* memory = rows_.memory(row)) {
        paintMemory(*painter, card, *memory, rows_.isSelected(row), hovering);
    }
    // The current row of a list with the keyboard focus.
    if (option.state & QStyle::State_HasFocus) FocusRing::paint(*painter, card, cardRadius);
    painter->restore();
}

void ResultRow::paintMemory(QPainter& painter, const QRectF& card, const Memory& memory, bool selected, bool hovering) const {
    // Measured first: the metrics below come with the measure.
    measured(memory);
    if (selected) {
        painter.fillPath(continuousRoundedRect(card, cardRadius), Palette::raised());
        // A bar barWidth wide along the card's left edge marks the selected row.
        painter.fillPath(continuousRoundedRect(QRectF(card.left(), card.top(), barWidth, card.height()), 1.5), Palette::accent());
    } else if (hovering) {
        painter.fillPath(continuousRoundedRect(card, cardRadius), Palette::hover());
    }

    const QRectF body = card.adjusted(barWidth + bodyPadding, bodyVerticalPadding, -bodyPadding, -bodyVerticalPadding);
    const QRectF line(body.left(), body.top(), body.width(), firstLineHeight_);
    AppIcons::paint(painter, QRectF(line.left(), line.center().y() - iconSide / 2.0, iconSide, iconSide),
                    QString::fromStdString(memory.bundleID), QString::fromStdString(memory.appName));

    const QFont caption = captionFont();
    const QString time = Formats::time(memory.timestamp);
    // Tabular digits give times the same width from row to row.
    const qreal timeWidth = TabularDigits::width(caption, time);
    painter.setFont(caption);
    painter.setPen(Palette::secondary());
    TabularDigits::draw(painter, QRectF(line.right() - timeWidth, line.top(), timeWidth, line.height()),
                        Qt::AlignRight | Qt::AlignVCenter, time);

    const qreal nameLeft = line.left() + iconSide + lineSpacingInRow;
    // The name gets the space between the icon and the time; it is clamped to zero below, so a
    // very narrow row draws no name rather than a negative rect.
    const qreal nameWidth = line.right() - timeWidth - 2 * lineSpacingInRow - nameTimeGap - nameLeft;
    const QFont name = nameFont();
    painter.setFont(name);
    painter.setPen(Palette::primary());
    const QString app = QFontMetricsF(name).elidedText(QString::fromStdString(memory.appName), Qt::ElideRight, std::max<qreal>(0, nameWidth));
    painter.drawText(QRectF(nameLeft, line.top(), std::max<qreal>(0, nameWidth), line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, app);

    // The passage is clipped to the body, so an overflowing line does not paint past the card.
    painter.setClipRect(body, Qt::IntersectClip);
    painter.setFont(caption);
    painter.setPen(Palette::secondary());
    drawPassage(painter, memory, QPointF(body.left(), line.bottom() + lineSpacingInRow));
}

// The lines where they were measured; the last one cut short with "…" when the text goes on.
void ResultRow::drawPassage(QPainter& painter, const Memory& memory, const QPointF& origin) const {
    Measured& entry = measured(memory);
    const QList<QTextLayout::FormatRange> formats = SearchSnippet::formats(tinted(memory, entry));
    const PassageLines::Lines& lines = entry.lines;
    const QFontMetricsF metrics(painter.font());
    for (std::size_t i = 0; i < lines.starts.size(); ++i) {
        const int start = lines.starts[i];
        QString text = PassageLines::lineText(entry.passage, lines, i);
        int length = static_cast<int>(text.size());
        if (i + 1 == lines.starts.size() && lines.more) {
            // Cut at measuredWidth_, the same width breaks() used, so the last line ends where it
            // was measured.
            text = PassageLines::cutShort(entry.passage, lines, metrics, measuredWidth_);
            // The marks stop before the "…" that was added.
            length = static_cast<int>(text.size()) - 1;
        }
        const QPointF at(origin.x(), origin.y() + static_cast<qreal>(i) * (captionLineHeight_ + lineSpacing));
        // Match ranges are relative to the whole passage, so they are shifted by the line's start
        // before drawing.
        drawLine(painter, text, shifted(formats, start, length), at);
    }
}

void ResultRow::paintEarlier(QPainter& painter, const QRectF& card, bool hovering) const {
    // Earlier rows are only filled on hover; they have no selected look.
    if (hovering) painter.fillPath(continuousRoundedRect(card, earlierRadius), Palette::hover());
    painter.setFont(earlierFont());
    painter.setPen(Palette::accent());
    painter.drawText(card.adjusted(earlierPadding, earlierPadding, -earlierPadding, -earlierPadding),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tr("Show earlier matches"));
}

}  // namespace quillory
