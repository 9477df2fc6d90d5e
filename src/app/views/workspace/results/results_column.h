// The column of search results, 242 wide with a divider after it, shown by the window in the
// moments lens while a search is typed and something is listed: one row per listed memory,
// newest first (ResultRow draws them), and "Show earlier matches" while older matches can be
// listed. A click selects a memory; with the keyboard in the list, arrows step the selection and
// Return or Space enlarge it. The list's current row is the selected memory's. Whenever the selection changes to a memory, its row is
// scrolled to the centre of the column; nothing else moves the column, and a column that
// appears starts at its top.
#pragma once

#include <QWidget>

#include <optional>

class QListView;

namespace quillory {

class AppModel;
class ResultRow;
class ResultRows;
class WorkspaceState;

class ResultsColumn : public QWidget {
    Q_OBJECT

public:
    ResultsColumn(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    QListView* list() const { return list_; }
    ResultRows* rows() const { return rows_; }
    ResultRow* rowLook() const { return look_; }

    // Scrolls the selected memory's row to the centre, as far as the list allows.
    void centreSelection();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void listChanged();
    void selectionChanged();
    // The list's current and selected row become the selected memory's.
    void markCurrent();
    void queryChanged();
    void clicked(int row);

    AppModel& model_;
    QListView* list_;
    ResultRows* rows_;
    ResultRow* look_;
    // While hidden the column lists and measures nothing; it reads the list when it appears.
    bool shown_ = false;
};

}  // namespace quillory
