/*
 * Holds the reduce-motion flag in an atomic and hands out animation lengths and easing curves.
 * Changes to the flag are announced through Look's singleton.
 */
#include "app/look/motion.h"

#include "app/look/look.h"

#include <QPointF>

#include <atomic>

namespace quillory::Motion {
namespace {

std::atomic<bool> reducedMotion{false};

}  // namespace

bool reduced() { return reducedMotion.load(std::memory_order_relaxed); }

void setReduced(bool reduced) {
    // exchange returns the old value, so setting the same value again emits nothing.
    if (reducedMotion.exchange(reduced, std::memory_order_relaxed) == reduced) return;
    Q_EMIT Look::instance().reducedMotionChanged(reduced);
}

// For example, duration(200) gives 200 normally and 0 while motion is reduced.
int duration(int milliseconds) { return reduced() ? 0 : milliseconds; }

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace quillory::Motion
