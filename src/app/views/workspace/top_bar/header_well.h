// The well of the top bar's controls (the lens picker, the search field): a faint rounded fill
// behind the content and a hairline edge drawn inside the shape over it.
#pragma once

#include <QRectF>

class QPainter;

namespace quillory::HeaderWell {

// Palette::panel() in a continuous rounded rectangle: paint first.
void paintBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius);
// Palette::edge() at half a point, wholly inside the shape: paint last.
void paintEdge(QPainter& painter, const QRectF& rect, qreal cornerRadius);

}  // namespace quillory::HeaderWell
