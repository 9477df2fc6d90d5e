#include "app/look/accessible_list.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QMetaObject>

namespace quillory {

void AccessibleList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The list view's own handler adds nothing to the item view's but the focus event.
    if (hasFocus()) QListView::currentChanged(current, previous);
    else QAbstractItemView::currentChanged(current, previous);
}

void AccessibleList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    focusCurrentItemSoon(this);
}

void AccessibleList::focusCurrentItemSoon(QAbstractItemView* view) {
    // After the list's own focus event, which Qt sends once focusInEvent returns: the item read
    // last is the one a screen reader speaks.
    QMetaObject::invokeMethod(
        view,
        [view] {
            const QModelIndex current = view->currentIndex();
            if (!view->hasFocus() || !current.isValid() || !QAccessible::isActive()) return;
            // A list's items are its accessible children in row order.
            QAccessibleEvent focused(view, QAccessible::Focus);
            focused.setChild(current.row());
            QAccessible::updateAccessibility(&focused);
        },
        Qt::QueuedConnection);
}

}  // namespace quillory
