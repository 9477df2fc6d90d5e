/*
 * Holds the workspace's view flags and widths. Each setter goes through assign, so its signal
 * fires only on a real change.
 */
#include "app/views/workspace/workspace_state.h"

namespace quillory {

namespace {

// Writes the value only when it differs and returns whether it did; for the qreal widths the test
// is exact equality, so any difference at all counts as a change.
template <typename T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

WorkspaceState::WorkspaceState(QObject* parent) : QObject(parent) {}

void WorkspaceState::setShowText(bool shows) {
    if (assign(showText_, shows)) Q_EMIT showTextChanged(shows);
}

void WorkspaceState::setConfirmDelete(bool confirm) {
    if (assign(confirmDelete_, confirm)) Q_EMIT confirmDeleteChanged(confirm);
}

void WorkspaceState::setPaneWidth(qreal width) {
    if (assign(paneWidth_, width)) Q_EMIT paneWidthChanged(width);
}

void WorkspaceState::setFilmstripWidth(qreal width) {
    if (assign(filmstripWidth_, width)) Q_EMIT filmstripWidthChanged(width);
}

void WorkspaceState::setSearchFocused(bool focused) {
    if (assign(searchFocused_, focused)) Q_EMIT searchFocusedChanged(focused);
}

}  // namespace quillory
