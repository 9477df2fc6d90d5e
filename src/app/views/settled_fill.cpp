/*
 * Flattens a translucent colour onto the palette background into the opaque colour it shows there.
 */
#include "app/views/settled_fill.h"

namespace quillory {

QColor settledFill(const QColor& fill) {
    const QColor under = Palette::background();
    // Each channel is fill*a + background*(1-a); e.g. alpha 0.25 takes a quarter of the fill and
    // three quarters of the background.
    const qreal a = fill.alphaF();
    return QColor::fromRgbF(static_cast<float>(fill.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(fill.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(fill.blueF() * a + under.blueF() * (1 - a)));
}

}  // namespace quillory
