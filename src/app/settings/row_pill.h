// The rounded fill behind a row of the settings' lists (the sidebar, the application picker):
// stronger when the row is chosen, the hover fill under the pointer, and an accent ring
// while the keyboard moves through the list.
#pragma once

#include <QRectF>
#include <QStyleOptionViewItem>

class QPainter;

namespace quillory::RowPill {

void paint(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& pill);

}  // namespace quillory::RowPill
