#include "app/look/shapes.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

// How far the smoothing spreads each corner along its edges: 0 is a circular corner, 0.6
// gives the familiar continuous corner.
constexpr qreal smoothing = 0.6;

// One corner's measures, in a frame where the corner's edges run along the axes.
struct Corner {
    qreal radius = 0;
    qreal p = 0;          // how far from the corner along each edge the curve begins
    qreal a = 0, b = 0, c = 0, d = 0;
    qreal arcDegrees = 0; // the circular part in the middle
};

Corner measure(qreal radius, qreal limit) {
    Corner corner;
    corner.radius = std::min(radius, limit);
    qreal s = smoothing;
    qreal p = (1 + s) * corner.radius;
    if (p > limit) {
        // Not enough room for the full spread: smooth less.
        s = std::max(0.0, limit / corner.radius - 1);
        p = limit;
    }
    corner.p = p;
    corner.arcDegrees = 90 * (1 - s);
    const qreal arcLength = std::sin(qDegreesToRadians(corner.arcDegrees / 2)) * corner.radius * std::sqrt(2.0);
    const qreal alpha = (90 - corner.arcDegrees) / 2;
    const qreal p3ToP4 = corner.radius * std::tan(qDegreesToRadians(alpha / 2));
    const qreal beta = 45 * s;
    corner.c = p3ToP4 * std::cos(qDegreesToRadians(beta));
    corner.d = corner.c * std::tan(qDegreesToRadians(beta));
    corner.b = (p - arcLength - corner.c - corner.d) / 3;
    corner.a = 2 * corner.b;
    return corner;
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    if (radius <= 0 || limit <= 0) {
        path.addRect(rect);
        return path;
    }
    const Corner k = measure(radius, limit);
    const qreal r = k.radius;
    const qreal l = rect.left(), t = rect.top(), ri = rect.right(), bo = rect.bottom();
    const qreal sweep = -k.arcDegrees;

    // Clockwise on screen from the top edge; each corner is a curve out of the edge, a
    // circular arc, and a curve into the next edge.
    path.moveTo(l + k.p, t);
    path.lineTo(ri - k.p, t);
    path.cubicTo(ri - k.p + k.a, t, ri - k.p + k.a + k.b, t, ri - k.p + k.a + k.b + k.c, t + k.d);
    path.arcTo(QRectF(ri - 2 * r, t, 2 * r, 2 * r), 45 + k.arcDegrees / 2, sweep);
    path.cubicTo(ri, t + k.p - k.a - k.b, ri, t + k.p - k.a, ri, t + k.p);
    path.lineTo(ri, bo - k.p);
    path.cubicTo(ri, bo - k.p + k.a, ri, bo - k.p + k.a + k.b, ri - k.d, bo - k.p + k.a + k.b + k.c);
    path.arcTo(QRectF(ri - 2 * r, bo - 2 * r, 2 * r, 2 * r), -45 + k.arcDegrees / 2, sweep);
    path.cubicTo(ri - k.p + k.a + k.b, bo, ri - k.p + k.a, bo, ri - k.p, bo);
    path.lineTo(l + k.p, bo);
    path.cubicTo(l + k.p - k.a, bo, l + k.p - k.a - k.b, bo, l + k.p - k.a - k.b - k.c, bo - k.d);
    path.arcTo(QRectF(l, bo - 2 * r, 2 * r, 2 * r), 225 + k.arcDegrees / 2, sweep);
    path.cubicTo(l, bo - k.p + k.a + k.b, l, bo - k.p + k.a, l, bo - k.p);
    path.lineTo(l, t + k.p);
    path.cubicTo(l, t + k.p - k.a, l, t + k.p - k.a - k.b, l + k.d, t + k.p - k.a - k.b - k.c);
    path.arcTo(QRectF(l, t, 2 * r, 2 * r), 135 + k.arcDegrees / 2, sweep);
    path.cubicTo(l + k.p - k.a - k.b, t, l + k.p - k.a, t, l + k.p, t);
    path.closeSubpath();
    return path;
}

}  // namespace quillory
