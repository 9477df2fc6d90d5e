// The sidebar of the workspace window, standing on the window's sidebar column (224 wide):
// a drag strip as high as the top bar, "Today" and "All history", the calendar and the
// applications while the library holds screenshots, and the footer with the recording line,
// the status and the stored size.
//
// Placeholder: it shows nothing yet.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;
class WorkspaceState;

class Sidebar : public QWidget {
    Q_OBJECT

public:
    Sidebar(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);
};

}  // namespace quillory
