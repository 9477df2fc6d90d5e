/*
 * An empty widget under the given parent; the model is neither used nor kept.
 */
#include "app/views/first_run_view.h"

namespace quillory {

FirstRunView::FirstRunView(AppModel&, QWidget* parent) : QWidget(parent) {}

}  // namespace quillory
