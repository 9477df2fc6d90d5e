/*
 * Draws plain text in at most maximumLines_ lines. lines(width) is the one place that turns text_
 * into the lines to draw. heightForWidth counts those lines, sizeHint measures them at a natural
 * width capped at 480, and paintEvent draws each one in a row one line spacing tall. setText and
 * font changes call updateGeometry, so layouts ask for the height again.
 */
#include "app/views/ask/clamped_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

// Line breaks of the text itself end a line; on one line they read as spaces.
QString asOneLine(QString text) {
    // Only these three break characters become spaces; other whitespace is kept as it is.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    return text;
}

}  // namespace

// maximumLines is raised to at least 1, so zero or a negative count behaves as a single line.
ClampedText::ClampedText(const QString& text, const QFont& font, ColorRole color, int maximumLines,
                         Qt::TextElideMode elide, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), maximumLines_(std::max(1, maximumLines)), elide_(elide) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(asOneLine(text_));
}

void ClampedText::setText(const QString& text) {
    // Unchanged text returns early and triggers no relayout.
    if (text == text_) return;
    text_ = text;
    setAccessibleName(asOneLine(text_));
    updateGeometry();
    update();
}

QStringList ClampedText::lines(int width) const {
    const QString trimmed = text_.trimmed();
    // Empty or all-whitespace text, or a width of zero or less, gives no lines, so heightForWidth
    // returns 0.
    if (trimmed.isEmpty() || width <= 0) return {};
    const QFontMetricsF metrics(font());
    // The single-line case uses no QTextLayout: breaks become spaces and the whole text is elided
    // with elide_, which may cut in the middle.
    if (maximumLines_ == 1) return {metrics.elidedText(asOneLine(trimmed), elide_, width)};

    QString text = trimmed;
    // Newlines become LineSeparator, so QTextLayout ends a line there while keeping a single
    // paragraph.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    // At most maximumLines_ lines are laid out; the loop stops early when the text runs out and
    // createLine returns an invalid line.
    for (int index = 0; index < maximumLines_; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        const bool last = index == maximumLines_ - 1;
        // For example, with three lines allowed and text that needs five, the third line ends
        // before text.size(). It is replaced by the elided rest of the text from that line's
        // start.
        if (last && end < text.size()) {
            // The rest does not fit: the last line takes what it can of it and ends in "…".
            const QString rest = asOneLine(text.mid(line.textStart()));
            // ElideNone would cut the text with no marker, so it is replaced with ElideRight here
            // and the overflow still ends in an ellipsis.
            shown << metrics.elidedText(rest, elide_ == Qt::ElideNone ? Qt::ElideRight : elide_, width);
            break;
        }
        QString piece = text.mid(line.textStart(), line.textLength());
        // The separator and trailing spaces at a line's end are dropped, so the drawn line carries
        // neither.
        piece.remove(QChar::LineSeparator);
        while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);
        shown << piece;
    }
    layout.endLayout();
    return shown;
}

int ClampedText::heightForWidth(int width) const {
    const qsizetype count = lines(width).size();
    // The height is the line spacing times the line count, rounded up: a spacing of 15.6 over 3
    // lines gives 46.8, so 47.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * static_cast<qreal>(count)));
}

QSize ClampedText::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int natural = static_cast<int>(std::ceil(metrics.horizontalAdvance(asOneLine(text_.trimmed()))));
    const int width = std::min(natural, 480);
    // The measuring width is kept at least 1, so a zero natural width never asks lines() for a
    // width of zero.
    return QSize(width, heightForWidth(std::max(width, 1)));
}

QSize ClampedText::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    // The minimum is about four average characters wide and one line tall, or zero tall when there
    // is no text.
    const int lineHeight = text_.trimmed().isEmpty() ? 0 : static_cast<int>(std::ceil(metrics.lineSpacing()));
    return QSize(static_cast<int>(std::ceil(metrics.averageCharWidth() * 4)), lineHeight);
}

void ClampedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_());
    const QFontMetricsF metrics(font());
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    qreal y = 0;
    for (const QString& line : lines(width())) {
        const QRectF box(0, y, width(), metrics.lineSpacing());
        // Lines align to the right in a right-to-left layout, and each is drawn centred vertically
        // in its own row.
        painter.drawText(box, (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}

void ClampedText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font change alters both the line breaks and the line spacing, so both the geometry and the
    // painting are redone.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
}

}  // namespace quillory
