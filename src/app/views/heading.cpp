/*
 * An empty widget under the given parent; the model and state are neither used nor kept.
 */
#include "app/views/heading.h"

namespace quillory {

Heading::Heading(AppModel&, WorkspaceState&, QWidget* parent) : QWidget(parent) {}

}  // namespace quillory
