/*
 * An empty widget under the given parent; the model and state are neither used nor kept.
 */
#include "app/views/loading_state.h"

namespace quillory {

LoadingState::LoadingState(AppModel&, WorkspaceState&, QWidget* parent) : QWidget(parent) {}

}  // namespace quillory
