// The process-wide reduce-motion switch. While it is on, views change at once instead of
// animating. Look::install() sets it from the desktop's animation setting (and follows its
// changes); tests and snapshots turn it on.
#pragma once

#include <QEasingCurve>

namespace quillory::Motion {

bool reduced();
// A change is announced by Look::reducedMotionChanged (call it on the GUI thread).
void setReduced(bool reduced);

// `milliseconds`, or 0 while motion is reduced: the length to give an animation.
int duration(int milliseconds);

// The ease-out timing curve of the platform's animations (a cubic Bezier through 0.58, 1).
QEasingCurve easeOut();
// The ease-in-out curve of the platform's animations (a cubic Bezier through 0.42, 0 and 0.58, 1).
QEasingCurve easeInOut();

}  // namespace quillory::Motion
