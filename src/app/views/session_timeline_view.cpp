#include "app/views/session_timeline_view.h"

namespace quillory {

// Builds an empty widget, leaving the model it is given unused.
SessionTimelineView::SessionTimelineView(AppModel&, QWidget* parent) : QWidget(parent) {}

}  // namespace quillory
