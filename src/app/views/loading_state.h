// The pane while a refresh runs and nothing is selected; it fills the pane and centres its
// rows (14 apart).
//
// Placeholder: it shows nothing yet.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;
class WorkspaceState;

class LoadingState : public QWidget {
    Q_OBJECT

public:
    LoadingState(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);
};

}  // namespace quillory
