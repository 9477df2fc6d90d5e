/*
 * The constructor ignores the model and state; the widget draws nothing.
 */
#include "app/views/bottom_history.h"

namespace quillory {

BottomHistory::BottomHistory(AppModel&, WorkspaceState&, QWidget* parent) : QWidget(parent) {}

}  // namespace quillory
