// The accent as a fill under white (onAccent) text and symbols: the accent itself in light;
// in dark, whose accent is light enough to read as text on the dark background, a deeper blue,
// so that white on it reaches 4.5:1 in both.
#pragma once

#include <QColor>

namespace quillory::Palette {

QColor accentFill();

}  // namespace quillory::Palette
