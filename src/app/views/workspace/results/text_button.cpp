/*
 * Draws a button as its text alone, in the colour its ColorRole yields at paint time, sized to the
 * text's advance and line height, faded while pressed and ringed while it has the keyboard focus.
 */
#include "app/views/workspace/results/text_button.h"

#include "app/look/shapes.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillory {

TextButton::TextButton(const QString& text, const QFont& font, ColorRole color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounding up keeps fractional metrics from clipping the text: an advance of 47.2 gives a
    // width of 48.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))), static_cast<int>(std::ceil(metrics.height())));
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The role is called on each paint, so the colour follows the current appearance.
    QColor color = color_();
    // Pressed text is drawn at 70 % of the role colour's opacity.
    if (isDown()) color = Palette::withOpacity(color, 0.7);
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(-0.25, -0.25, 0.25, 0.25), 3));
    }
}

}  // namespace quillory
