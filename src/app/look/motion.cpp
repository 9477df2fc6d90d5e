#include "app/look/motion.h"

#include <QPointF>

#include <atomic>

namespace quillory::Motion {
namespace {

std::atomic<bool> reducedMotion{false};

}  // namespace

bool reduced() { return reducedMotion.load(std::memory_order_relaxed); }

void setReduced(bool reduced) { reducedMotion.store(reduced, std::memory_order_relaxed); }

int duration(int milliseconds) { return reduced() ? 0 : milliseconds; }

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace quillory::Motion
