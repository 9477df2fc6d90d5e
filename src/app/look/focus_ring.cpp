/*
 * Paints the focus ring as an accent-coloured stroke, rounded or round, with the painter saved and
 * restored so its pen, brush and hints are left as they were.
 */
#include "app/look/focus_ring.h"

#include "app/look/palette.h"
#include "app/look/shapes.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace quillory::FocusRing {

QColor color() { return Palette::accent(); }

void paint(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(), width));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so insetting by half the width puts the outer edge on rect;
    // the radius shrinks by as much, never below 0.
    const qreal half = width / 2;
    painter.drawPath(continuousRoundedRect(rect.adjusted(half, half, -half, -half), std::max<qreal>(0, radius - half)));
    painter.restore();
}

void paintEllipse(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(), width));
    painter.setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    painter.drawEllipse(rect.adjusted(half, half, -half, -half));
    painter.restore();
}

}  // namespace quillory::FocusRing
