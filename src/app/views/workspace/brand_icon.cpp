/*
 * Draws a square brand tile. When the application has a window icon, that icon is scaled to fill
 * the widget. Otherwise a fallback mark is painted from a 26-unit design, and every size in it is
 * multiplied by width over 26.
 */
#include "app/views/workspace/brand_icon.h"

#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

namespace quillory {
namespace {

// The mark is drawn on a 26-pixel tile and scaled with it.
constexpr qreal designSide = 26;

}  // namespace

BrandIcon::BrandIcon(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Quillory"));
}

void BrandIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, rect());
        return;
    }
    // For example, a 52-pixel tile gives scale 2. The box is then inset 2 on each side, its
    // corners round by 12, and the symbol is drawn 30 pixels.
    const qreal scale = width() / designSide;
    const QRectF box = QRectF(rect()).adjusted(scale, scale, -scale, -scale);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, Palette::accent().lighter(118));
    fill.setColorAt(1, Palette::accent());
    painter.fillPath(continuousRoundedRect(box, 6 * scale), fill);
    Symbols::paint(painter, box, QStringLiteral("rectangle.stack"), qRound(15 * scale), Palette::onAccent());
}

}  // namespace quillory
