// The selected screenshot with its toolbar and the optional recognised-text pane. The window
// shows it while a screenshot is selected (outside the ask lens and a non-empty timeline),
// padded 26 left and right; it reads the selection from the model, and the window's
// paneWidth, showText and confirmDelete from the state.
//
// Placeholder: it shows nothing yet.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;
class WorkspaceState;

class ViewerPane : public QWidget {
    Q_OBJECT

public:
    ViewerPane(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);
};

}  // namespace quillory
