// The heading of the pane column (not in the ask lens): the listed period with its counts and
// its buttons. The window pads it 26 left and right, 24 on top and 20 below; its buttons are
// standard (bordered) push buttons.
//
// Placeholder: it shows nothing yet.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;
class WorkspaceState;

class Heading : public QWidget {
    Q_OBJECT

public:
    Heading(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);
};

}  // namespace quillory
