/*
 * Draws a square icon button for the top bar: a symbol in the primary colour, a raised fill while
 * pressed and an accent ring while focused. Hover drawing is attached through hoverFill with the
 * same corner radius. setSymbol repaints only when the symbol actually changes.
 */
#include "app/views/workspace/top_bar/header_icon_button.h"

#include "app/look/fonts.h"
#include "app/look/hover_fill.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"

#include <QPainter>

namespace quillory {

namespace {

constexpr qreal buttonCornerRadius = 8;

}  // namespace

HeaderIconButton::HeaderIconButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    // Both sides come from the same side constant through Fonts::scaled, so the button stays
    // square.
    setFixedSize(Fonts::scaled(side), Fonts::scaled(side));
    setFocusPolicy(Qt::TabFocus);
    setFont(Fonts::system(15));
    setToolTip(help);
    setAccessibleName(help);
    hoverFill(this, buttonCornerRadius);
}

void HeaderIconButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

void HeaderIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pressed fill is drawn before the ring and the symbol, so both stay visible on top of it.
    if (isDown()) painter.fillPath(continuousRoundedRect(QRectF(rect()), buttonCornerRadius), Palette::raised());
    if (hasFocus()) {
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.6), 2));
        painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), buttonCornerRadius - 1));
    }
    // The symbol's size follows the button's 15-point font through Fonts::symbolSize.
    Symbols::paint(painter, QRectF(rect()), symbol_, Fonts::symbolSize(font()), Palette::primary());
}

}  // namespace quillory
