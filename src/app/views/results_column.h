// The column of search results, 242 wide with a divider after it, shown by the window in the
// moments lens while a search is typed and something is listed.
//
// Placeholder: it shows nothing yet.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;
class WorkspaceState;

class ResultsColumn : public QWidget {
    Q_OBJECT

public:
    ResultsColumn(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);
};

}  // namespace quillory
