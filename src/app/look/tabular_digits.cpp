#include "app/look/tabular_digits.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace TabularDigits {
namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

qreal digitCell(const QFontMetricsF& metrics) {
    qreal widest = 0;
    for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(c)));
    return widest;
}

// Calls `run(text, x)` for each stretch that is drawn as one piece: a single digit centred
// in its cell, or a stretch without digits at the font's own spacing. Returns the advance.
template <typename Run>
qreal layOut(const QFontMetricsF& metrics, const QString& text, Run run) {
    const qreal cell = digitCell(metrics);
    qreal x = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        if (isDigit(text[start])) {
            const QString digit = text.mid(start, 1);
            run(digit, x + (cell - metrics.horizontalAdvance(digit)) / 2);
            x += cell;
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && !isDigit(text[end])) ++end;
        const QString stretch = text.mid(start, end - start);
        run(stretch, x);
        x += metrics.horizontalAdvance(stretch);
        start = end;
    }
    return x;
}

}  // namespace

qreal width(const QFont& font, const QString& text) {
    return layOut(QFontMetricsF(font), text, [](const QString&, qreal) {});
}

void draw(QPainter& painter, const QPointF& origin, const QString& text) {
    layOut(QFontMetricsF(painter.font()), text,
           [&](const QString& piece, qreal x) { painter.drawText(QPointF(origin.x() + x, origin.y()), piece); });
}

void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const qreal advance = width(painter.font(), text);
    qreal x = rect.left();
    if (alignment & Qt::AlignRight) x = rect.right() - advance;
    else if (alignment & Qt::AlignHCenter) x = rect.left() + (rect.width() - advance) / 2;
    qreal y = rect.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom) y = rect.bottom() - metrics.descent();
    else if (alignment & Qt::AlignVCenter) y = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    draw(painter, QPointF(x, y), text);
}

}  // namespace TabularDigits

DigitLabel::DigitLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void DigitLabel::setText(const QString& text) {
    if (text == text_) return;
    const bool resized = TabularDigits::width(font(), text) != TabularDigits::width(font(), text_);
    text_ = text;
    setAccessibleName(text);
    if (resized) updateGeometry();
    update();
}

void DigitLabel::setColor(ColorRole color) {
    color_ = color;
    update();
}

void DigitLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QSize DigitLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(TabularDigits::width(font(), text_))),
                 static_cast<int>(std::ceil(metrics.height())));
}

QSize DigitLabel::minimumSizeHint() const { return sizeHint(); }

void DigitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_());
    painter.setFont(font());
    TabularDigits::draw(painter, QRectF(rect()), alignment_, text_);
}

void DigitLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

}  // namespace quillory
