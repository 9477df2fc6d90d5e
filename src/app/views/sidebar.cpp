#include "app/views/sidebar.h"

#include "app/views/top_bar.h"
#include "app/views/window_drag_region.h"

#include <QVBoxLayout>

namespace quillory {

Sidebar::Sidebar(AppModel&, WorkspaceState&, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The strip beside the top bar moves the window as the bar does.
    auto* drag = new WindowDragRegion(this);
    drag->setFixedHeight(TopBar::barHeight);
    column->addWidget(drag);
    column->addStretch(1);
}

}  // namespace quillory
