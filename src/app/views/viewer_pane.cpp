/*
 * Builds an empty widget and ignores the model and state.
 */
#include "app/views/viewer_pane.h"

namespace quillory {

ViewerPane::ViewerPane(AppModel&, WorkspaceState&, QWidget* parent) : QWidget(parent) {}

}  // namespace quillory
