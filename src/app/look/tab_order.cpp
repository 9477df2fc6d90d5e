/*
 * Works out Tab stops afresh on each call by walking the given regions' widget trees depth first,
 * so the order follows the tree, not the order of creation. A group is marked by a dynamic
 * property. collect turns an outermost group into a single stop, members lists what is inside a
 * group, move cycles through the stops round the end, and step moves inside a group without
 * wrapping. Both move and step go through focus, which also scrolls every enclosing scroll area.
 */
#include "app/look/tab_order.h"

#include <QApplication>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace quillory::TabOrder {
namespace {

constexpr const char* groupProperty = "quilloryTabGroup";

bool takesTab(const QWidget* widget) {
    // A widget with a focus proxy is not a stop itself. Visibility is judged against the window,
    // so a widget under a hidden ancestor is skipped even before the window is shown.
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->focusProxy() &&
           widget->isVisibleTo(widget->window());
}

bool isGroup(const QWidget* widget) { return widget->property(groupProperty).toBool(); }

// Depth first in the order of each parent's children, as the widget tree holds them.
void collect(QWidget* widget, std::vector<QWidget*>& out, bool insideGroup) {
    // A hidden widget's whole subtree is skipped.
    if (!widget->isVisibleTo(widget->window())) return;
    // Inside a group, nested groups are not collapsed: their widgets become ordinary members of
    // the outer group.
    if (!insideGroup && isGroup(widget)) {
        const std::vector<QWidget*> inside = members(widget);
        if (inside.empty()) return;
        QWidget* focused = QApplication::focusWidget();
        const auto at = std::find(inside.begin(), inside.end(), focused);
        // Keeping the focused member as the group's stop lets move find the focused widget in the
        // list.
        out.push_back(at != inside.end() ? *at : inside.front());
        return;
    }
    if (takesTab(widget)) out.push_back(widget);
    // Child windows such as popups and dialogs are not walked.
    for (QObject* child : widget->children())
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            collect(static_cast<QWidget*>(child), out, insideGroup);
}

void focus(QWidget* target, Qt::FocusReason reason) {
    target->setFocus(reason);
    for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            // Scrolls only when the target lies in the area's content widget, not, say, in its
            // scroll bars. Outer areas scroll after inner ones.
            if (area->widget() && area->widget()->isAncestorOf(target)) area->ensureWidgetVisible(target);
        }
    }
}

}  // namespace

void markGroup(QWidget* group) { group->setProperty(groupProperty, true); }

QWidget* groupOf(QWidget* widget) {
    // Starts at the parent, so a group is not reported as its own group. The walk stops at the
    // window.
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up && !up->isWindow(); up = up->parentWidget())
        if (isGroup(up)) return up;
    return nullptr;
}

std::vector<QWidget*> stops(const std::vector<QWidget*>& regions) {
    std::vector<QWidget*> out;
    for (QWidget* region : regions)
        if (region) collect(region, out, false);
    return out;
}

bool move(const std::vector<QWidget*>& regions, bool next) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return false;
    const std::vector<QWidget*> all = stops(regions);
    if (all.empty()) return false;
    // The focused widget stands for its group.
    QWidget* group = groupOf(focused);
    // The group's stop may be a different member from the focused one, so a match by group counts
    // as well.
    const auto at = std::find_if(all.begin(), all.end(), [&](QWidget* stop) {
        return stop == focused || (group && groupOf(stop) == group);
    });
    if (at == all.end()) return false;
    const auto index = static_cast<std::ptrdiff_t>(at - all.begin());
    const auto count = static_cast<std::ptrdiff_t>(all.size());
    // Adding count − 1 steps backwards without a negative modulo. For example, with 5 stops, next
    // from index 4 gives 5 % 5 = 0, and previous from 0 gives 4 % 5 = 4.
    QWidget* target = all[static_cast<std::size_t>((index + (next ? 1 : count - 1)) % count)];
    focus(target, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

std::vector<QWidget*> members(QWidget* group) {
    std::vector<QWidget*> out;
    // A group that takes Tab itself is its own first member: Tab lands on it as a whole.
    if (takesTab(group)) out.push_back(group);
    for (QObject* child : group->children())
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            collect(static_cast<QWidget*>(child), out, true);
    return out;
}

bool step(QWidget* from, int delta) {
    // A group that takes Tab and holds the focus itself steps among its own members. Otherwise the
    // enclosing group is used.
    QWidget* group = from && isGroup(from) && takesTab(from) ? from : groupOf(from);
    if (!group) return false;
    const std::vector<QWidget*> inside = members(group);
    const auto at = std::find(inside.begin(), inside.end(), from);
    if (at == inside.end()) return false;
    const auto index = static_cast<std::ptrdiff_t>(at - inside.begin()) + delta;
    // There is no wrap: past either end, the move is left to the caller.
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(inside.size())) return false;
    focus(inside[static_cast<std::size_t>(index)], Qt::TabFocusReason);
    return true;
}

}  // namespace quillory::TabOrder
