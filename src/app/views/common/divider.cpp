/*
 * A widget one pixel thick, fixed in that dimension and expanding along the other, filled with the
 * separator colour on every paint.
 */
#include "app/views/common/divider.h"

#include "app/look/palette.h"

#include <QPainter>

namespace quillory {

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

// The hint is 1×1; the expanding size policy, not the hint, gives the divider its length.
QSize Divider::sizeHint() const { return QSize(1, 1); }

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::separator());
}

}  // namespace quillory
