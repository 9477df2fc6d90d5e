// The ring of the control that has the keyboard focus: 2 px of the opaque accent, drawn just
// inside the rectangle it marks, so no parent clips it and it reads at least 3:1 against the
// window, the panels and the grey button fills in both appearances.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace quillory::FocusRing {

constexpr qreal width = 2;

QColor color();
// A rounded ring whose outer edge is `rect`.
void paint(QPainter& painter, const QRectF& rect, qreal radius);
// A round ring whose outer edge is `rect`.
void paintEllipse(QPainter& painter, const QRectF& rect);

}  // namespace quillory::FocusRing
