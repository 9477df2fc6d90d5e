/*
 * Paints the two layers of a header well around whatever content goes between them: the panel fill
 * goes down first, and the hairline edge goes on last, inset so that its stroke stays within the
 * fill's outline.
 */
#include "app/views/workspace/top_bar/header_well.h"

#include "app/look/palette.h"
#include "app/look/shapes.h"

#include <QPainter>

namespace quillory::HeaderWell {

void paintBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, cornerRadius), Palette::panel());
    painter.restore();
}

void paintEdge(QPainter& painter, const QRectF& rect, qreal cornerRadius) {
    constexpr qreal width = 0.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::edge(), width));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so insetting the path by half the pen width (0.25) puts the
    // whole 0.5 stroke inside the rect. The radius shrinks by the same amount so the curve follows
    // the fill's corner.
    const qreal inset = width / 2;
    painter.drawPath(continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius - inset));
    painter.restore();
}

}  // namespace quillory::HeaderWell
