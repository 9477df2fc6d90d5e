/*
 * Paints a settings list row's pill from its item state: a raised fill when selected, otherwise
 * the hover fill when enabled and under the pointer, then an accent ring over either for keyboard
 * focus.
 */
#include "app/settings/row_pill.h"

#include "app/look/palette.h"
#include "app/look/shapes.h"

#include <QPainter>

namespace quillory::RowPill {

void paint(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& pill) {
    constexpr qreal radius = 7;
    if (option.state & QStyle::State_Selected) {
        painter.fillPath(continuousRoundedRect(pill, radius), Palette::raised());
    } else if (option.state & QStyle::State_Enabled && option.state & QStyle::State_MouseOver) {
        painter.fillPath(continuousRoundedRect(pill, radius), Palette::hover());
    }
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_KeyboardFocusChange) {
        painter.setPen(QPen(Palette::accent(), 2));
        // The ring's path is inset one pixel with a radius one smaller, so that the 2-pixel pen,
        // stroked on the path's centre line, stays within the pill's filled outline.
        painter.drawPath(continuousRoundedRect(pill.adjusted(1, 1, -1, -1), radius - 1));
    }
}

}  // namespace quillory::RowPill
