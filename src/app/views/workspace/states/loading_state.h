// The pane while a refresh runs and nothing is selected: a spinner and, under it, "Searching…"
// while a search is typed, else "Looking through your history…", centred in the pane 14 apart.
#pragma once

#include <QWidget>

namespace quillory {

class AppModel;
class Label;
class Spinner;
class WorkspaceState;

class LoadingState : public QWidget {
    Q_OBJECT

public:
    LoadingState(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    QString text() const;

private:
    void follow();

    AppModel& model_;
    Spinner* spinner_;
    Label* text_;
};

}  // namespace quillory
