// A list view whose items take the focus for assistive technologies only while the list has the
// keyboard focus. Qt's list tells them of every new current item as the focus, also when the
// current item only follows a selection made elsewhere: a screen reader then reads the list
// while the owner types in another field. Here the list says so only while it is focused, and
// says its current item when it gains the focus.
#pragma once

#include <QListView>

namespace quillory {

class AccessibleList : public QListView {
public:
    using QListView::QListView;

    // Once `view` has taken the keyboard focus and Qt has said so, tells assistive technologies
    // that its current item has it: a list that gains the focus reads as its item. For item
    // views that cannot derive from this one (a QListWidget), from their focusInEvent.
    static void focusCurrentItemSoon(QAbstractItemView* view);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace quillory
