/*
 * Mixes the fill's opaque colour into the background by the fill's own alpha.
 */
#include "app/views/ask/settled_fill.h"

namespace quillory {

QColor settledFill(const QColor& fill) {
    QColor opaque = fill.toRgb();
    opaque.setAlphaF(1);
    return Palette::mix(Palette::background(), opaque, fill.alphaF());
}

}  // namespace quillory
