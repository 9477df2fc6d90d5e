// The workspace window: the application's one main window over the AppModel. It is a
// top-level widget (the application shows it; it is made 1240 by 820, which the application
// fits into the room of its screen, and is never smaller than 1000 by 680) and keeps the
// window manager's title bar.
//
//   sidebar column (224, on the sidebar fill) | main column:
//                                                top bar (its empty parts move the window)
//                                                banners: demo, search hint, error
//                                                results column | heading
//                                                                 main pane
//                                                                 bottom history
//
// Which of the heading, results column and bottom history show, and what fills the main pane
// (Ask lens, timeline lens, viewer, loading state, empty state), follows WorkspaceLayout on
// every change the model announces. The pieces are widgets of their own, each in its file;
// the window hands them the model and its view state (WorkspaceState).
//
// While it is on screen (shown and not minimised) the window counts itself into the model's
// open workspaces, which also refreshes the list, and its search keys work; it leaves the
// count when hidden, closed or minimised, never twice. It presents the enlarged screenshot
// while the model's showsEnlarged is set and the delete confirmation while the state's
// confirmDelete is set. Ctrl+F puts the focus in the top bar's field. Tab moves as the window
// reads (tabRegions), whatever order its pieces were made in.
#pragma once

#include "app/views/workspace/workspace_layout.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <vector>

class QStackedWidget;

namespace quillory {

class AppModel;
class AskView;
class BottomHistory;
class DeleteConfirmation;
class DemoBanner;
class EmptyState;
class EnlargedSheet;
class ErrorBanner;
class Heading;
class LoadingState;
class ResultsColumn;
class SearchHintBanner;
class SearchKeys;
class SessionTimelineView;
class Sidebar;
class TopBar;
class ViewerPane;
class WorkspaceState;

class WorkspaceView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize openingSize{1240, 820};
    // The smallest size where the screen has room for it and the text fits (FittingMinimum).
    static constexpr QSize smallestSize{1000, 680};
    static constexpr int sidebarWidth = 224;
    static constexpr int resultsWidth = 242;
    // The heading, viewer and bottom history keep this far from the column's sides.
    static constexpr int paneInset = 26;

    explicit WorkspaceView(AppModel& model, QWidget* parent = nullptr);
    ~WorkspaceView() override;

    AppModel& model() const { return model_; }
    WorkspaceState& state() const { return *state_; }

    // What shows now.
    const WorkspaceLayout& arrangement() const { return arrangement_; }
    QWidget* currentPane() const;

    // "Quillory", or "Quillory Demo" in demo mode.
    static QString title(bool isDemo);
    // The search in typographic quotes while one is typed, else the model's title of the listed
    // period.
    QString subtitle() const;

    // Puts the keyboard focus in the top bar's field (Ctrl+F, a click on the field's well).
    void focusSearch();

    // Snapshot mode's preparation (demo mode only), in this order, each when its launch option
    // asks: the query, all history, the day moved, the timeline lens, a search by meaning, a
    // question asked in the ask lens, the recognised text shown, the enlarged screenshot.
    void prepareSnapshot();

    // The action that shows this window again, left here each time it comes on screen: the
    // application calls it when it is activated with no window shown.
    static std::function<void()>& openWorkspace();

    // Whether the window counts itself open in the model now.
    bool isCounted() const { return counted_; }

    // The pieces, for the application and for tests.
    TopBar* topBar() const { return topBar_; }
    Sidebar* sidebar() const { return sidebar_; }
    DemoBanner* demoBanner() const { return demoBanner_; }
    SearchHintBanner* searchHintBanner() const { return hintBanner_; }
    ErrorBanner* errorBanner() const { return errorBanner_; }
    ResultsColumn* resultsColumn() const { return results_; }
    Heading* heading() const { return heading_; }
    AskView* askView() const { return askView_; }
    SessionTimelineView* timelineView() const { return timelineView_; }
    ViewerPane* viewerPane() const { return viewer_; }
    LoadingState* loadingState() const { return loading_; }
    EmptyState* emptyState() const { return empty_; }
    BottomHistory* bottomHistory() const { return bottom_; }
    SearchKeys* searchKeys() const { return keys_; }
    // While presented; none otherwise.
    EnlargedSheet* enlargedSheet() const { return sheet_; }
    DeleteConfirmation* deleteConfirmation() const { return confirmation_; }

    // What Tab moves through, in order: the top bar, the sidebar, then the main column from its
    // banners down to the bottom history.
    std::vector<QWidget*> tabRegions() const;

Q_SIGNALS:
    // The top bar's settings button: the application opens (or raises) its settings window.
    void settingsRequested();


protected:
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildMainColumn();
    QWidget* buildContentRow();
    void refresh();
    void followScreen();
    void cameOnScreen();
    void leaveOpenAction();
    void leftScreen();
    void presentSheet(bool shown);
    void presentConfirmation(bool shown);

    AppModel& model_;
    WorkspaceState* state_;
    WorkspaceLayout arrangement_;
    bool counted_ = false;

    TopBar* topBar_ = nullptr;
    Sidebar* sidebar_ = nullptr;
    DemoBanner* demoBanner_ = nullptr;
    SearchHintBanner* hintBanner_ = nullptr;
    ErrorBanner* errorBanner_ = nullptr;
    QWidget* resultsBox_ = nullptr;
    ResultsColumn* results_ = nullptr;
    QWidget* headingBox_ = nullptr;
    Heading* heading_ = nullptr;
    QStackedWidget* panes_ = nullptr;
    AskView* askView_ = nullptr;
    SessionTimelineView* timelineView_ = nullptr;
    QWidget* viewerBox_ = nullptr;
    ViewerPane* viewer_ = nullptr;
    LoadingState* loading_ = nullptr;
    EmptyState* empty_ = nullptr;
    QWidget* bottomBox_ = nullptr;
    BottomHistory* bottom_ = nullptr;
    SearchKeys* keys_ = nullptr;
    EnlargedSheet* sheet_ = nullptr;
    DeleteConfirmation* confirmation_ = nullptr;
};

}  // namespace quillory
