// The process-wide reduce-motion switch. While it is on, views change at once instead of
// animating. Look::install() sets it from the desktop's animation setting (and follows its
// changes); tests and snapshots turn it on.
#pragma once

namespace quillory::Motion {

bool reduced();
void setReduced(bool reduced);

// `milliseconds`, or 0 while motion is reduced: the length to give an animation.
int duration(int milliseconds);

}  // namespace quillory::Motion
