/*
 * The constructor ignores the model and asker; the widget draws nothing.
 */
#include "app/views/ask_view.h"

namespace quillory {

AskView::AskView(AppModel&, Asker&, QWidget* parent) : QWidget(parent) {}

}  // namespace quillory
