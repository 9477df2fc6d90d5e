// How many device pixels a logical pixel covers where a painter paints. The widget's own ratio
// is not enough: a widget rendered into an image (a snapshot, a drag picture) paints on that
// image, whose ratio may differ from the screen's.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace quillory {

inline qreal devicePixels(const QPainter& painter) {
    if (const QPaintEngine* engine = painter.paintEngine(); engine && engine->paintDevice())
        return engine->paintDevice()->devicePixelRatioF();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

}  // namespace quillory
