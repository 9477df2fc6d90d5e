// A translucent fill of the look laid over the pane's background once, for cards: their
// shadow is painted under the whole card, and would darken a fill it showed through.
#pragma once

#include "app/look/palette.h"

#include <QColor>

namespace quillory {

// `fill` composited over Palette::background(), opaque.
QColor settledFill(const QColor& fill);

}  // namespace quillory
