// The rounded rectangle of every shared look, with continuous corners: the curvature rises
// smoothly out of the straight edges into the corner instead of a circular arc meeting them
// with a kink. Each corner starts a little further out along its edges than a circular one of
// the same radius (up to 1.6 times the radius), and the shape stays inside its rectangle.
#pragma once

#include <QPainterPath>
#include <QRectF>

namespace quillory {

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

}  // namespace quillory
