// The order Tab moves the focus in, as a window reads rather than as its widgets were made:
// region by region in the order given, and inside a region in the order of its widget tree,
// so that widgets made later (rows of a list that arrived, a rebuilt month) still take their
// place. A group (markGroup) is one stop: Tab lands on its focused member, else its first,
// and the arrow keys move inside it (step). A group that takes Tab itself is its own first
// member, so that Tab lands on it as a whole.
#pragma once

#include <vector>

class QWidget;

namespace quillory::TabOrder {

// `group` and its descendants are one Tab stop.
void markGroup(QWidget* group);
// The group `widget` lies in, or none.
QWidget* groupOf(QWidget* widget);

// The stops of `regions` in order: visible, enabled widgets that take Tab.
std::vector<QWidget*> stops(const std::vector<QWidget*>& regions);
// Moves the focus to the next (previous) stop after the focused widget, round the end;
// false when the focus lies outside the regions, to leave the move to Qt.
bool move(const std::vector<QWidget*>& regions, bool next);

// The members of a group that can take the focus, in tree order (the group first when it
// takes Tab itself).
std::vector<QWidget*> members(QWidget* group);
// Moves the focus `delta` members on from `from` inside its group, stopping at the ends;
// false when there is no member there.
bool step(QWidget* from, int delta);

}  // namespace quillory::TabOrder
