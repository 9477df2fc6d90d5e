// The day strip and the filmstrip under the pane, shown in the moments lens over a non-empty
// list; the window pads it 26 left and right and 18 below. The filmstrip keeps its width in
// the state's filmstripWidth.
//
// Placeholder: it shows nothing yet.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;
class WorkspaceState;

class BottomHistory : public QWidget {
    Q_OBJECT

public:
    BottomHistory(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);
};

}  // namespace quillory
