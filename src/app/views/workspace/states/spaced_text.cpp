#include "app/views/workspace/states/spaced_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillory {

SpacedText::SpacedText(const QString& text, const QFont& font, ColorRole color, qreal lineSpacing, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), lineSpacing_(lineSpacing) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void SpacedText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SpacedText::setLargestWidth(int width) {
    largestWidth_ = width;
    updateGeometry();
}

// Each line of the text laid out on its own, at most `width` wide. When one of them would wrap,
// the line breaks the text asks for give way and the whole of it wraps as one paragraph, so
// that no word is left alone on a line of its own.
std::vector<SpacedText::Line> SpacedText::lines(int width) const {
    const qreal room = std::max(1, std::min(width, largestWidth_));
    const QFontMetricsF metrics(font());
    QStringList paragraphs = text_.split(QLatin1Char('\n'));
    const bool wraps = std::any_of(paragraphs.begin(), paragraphs.end(),
                                   [&](const QString& paragraph) { return metrics.horizontalAdvance(paragraph) > room; });
    if (wraps) paragraphs = {paragraphs.join(QLatin1Char(' '))};
    std::vector<Line> result;
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            result.push_back({paragraph.mid(line.textStart(), line.textLength()).trimmed(), line.naturalTextWidth()});
        }
        layout.endLayout();
    }
    return result;
}

int SpacedText::naturalWidth() const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString& paragraph : text_.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    return int(std::ceil(std::min<qreal>(widest, largestWidth_)));
}

int SpacedText::heightForWidth(int width) const {
    const std::size_t count = lines(width).size();
    if (count == 0) return 0;
    const qreal lineHeight = QFontMetricsF(font()).height();
    return int(std::ceil(count * lineHeight + (count - 1) * lineSpacing_));
}

QSize SpacedText::sizeHint() const {
    const int width = naturalWidth();
    return QSize(width, heightForWidth(width));
}

// Narrow, and only as tall as the text at its natural width: the height for the width it gets
// comes from heightForWidth(), and a minimum taken at the narrow width would hold the whole
// column (and the window) taller than it needs to be.
QSize SpacedText::minimumSizeHint() const { return QSize(std::min(naturalWidth(), 120), heightForWidth(naturalWidth())); }

void SpacedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_());
    const QFontMetricsF metrics(font());
    qreal y = 0;
    for (const Line& line : lines(width())) {
        const QRectF box((width() - line.width) / 2, y, line.width + 1, metrics.height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.text);
        y += metrics.height() + lineSpacing_;
    }
}

void SpacedText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace quillory
