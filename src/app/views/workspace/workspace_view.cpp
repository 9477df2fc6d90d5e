/*
 * Builds the workspace window and keeps it in step with the model. The constructor lays out a
 * sidebar column and a main column holding the top bar, the banners and a content row with the
 * results, heading, a stack of five panes and the bottom history. On every model change, refresh
 * asks WorkspaceLayout which parts to show and which pane to raise, then sets the banners and the
 * window title. Showing, hiding and minimising are followed to count the window on screen, install
 * the search keys and publish the open action. The enlarged sheet and the delete confirmation are
 * dialogs opened and let go from the model's flag and the shared state's flag.
 */
#include "app/views/workspace/workspace_view.h"

#include "app/look/fitting_minimum.h"
#include "app/look/fonts.h"
#include "app/look/palette.h"
#include "app/look/tab_order.h"
#include "app/model/app_model.h"
#include "app/model/snapshot.h"
#include "app/views/ask/ask_view.h"
#include "app/views/common/divider.h"
#include "app/views/common/snapshot_when_asked.h"
#include "app/views/pictures/enlarged_sheet.h"
#include "app/views/timeline/session_timeline_view.h"
#include "app/views/workspace/banners.h"
#include "app/views/workspace/delete_confirmation.h"
#include "app/views/workspace/history/bottom_history.h"
#include "app/views/workspace/results/heading.h"
#include "app/views/workspace/results/results_column.h"
#include "app/views/workspace/search_keys.h"
#include "app/views/workspace/sidebar/sidebar.h"
#include "app/views/workspace/states/empty_state.h"
#include "app/views/workspace/states/loading_state.h"
#include "app/views/workspace/top_bar/search_well.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "app/views/workspace/viewer/viewer_pane.h"
#include "app/views/workspace/window_material.h"
#include "app/views/workspace/workspace_state.h"
#include "core/time/local_calendar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quillory {
namespace {

// The viewer's column: padded on both sides, it tells the state how wide the viewer is.
class ViewerBox : public QWidget {
public:
    // Adding the viewer to the layout reparents it to this box, which keeps it inset by paneInset
    // on each side.
    ViewerBox(WorkspaceState& state, QWidget* viewer, QWidget* parent) : QWidget(parent), state_(state) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(WorkspaceView::paneInset, 0, WorkspaceView::paneInset, 0);
        column->setSpacing(0);
        column->addWidget(viewer);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Reports the width inside the insets: a box 800 wide gives 800 - 2 × paneInset. It runs
        // on every resize, and the state signals only when that number changes.
        state_.setPaneWidth(width() - 2 * WorkspaceView::paneInset);
    }

private:
    WorkspaceState& state_;
};

// A vertical layout with no margins and no spacing, used for the sidebar's material and for the
// main and pane columns.
QVBoxLayout* column(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

// Widgets are built first, then the keys, the shortcut and the signals are hooked up, then one
// refresh sets the first arrangement before any model change arrives.
WorkspaceView::WorkspaceView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), state_(new WorkspaceState(this)) {
    setObjectName(QStringLiteral("workspace"));
    resize(openingSize);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* material = new WindowMaterial(this);
    // The columns hold text: they widen with it.
    material->setFixedWidth(Fonts::scaled(sidebarWidth));
    // The sidebar sits inside the material, so its fill shows behind the rows.
    sidebar_ = new Sidebar(model_, *state_, material);
    column(material)->addWidget(sidebar_);
    root->addWidget(material);
    root->addWidget(new Divider(Qt::Vertical, this));
    // Stretch 1 gives all spare width to the main column while the sidebar keeps its fixed width.
    root->addWidget(buildMainColumn(), 1);

    // The keys are only made here; they are installed and removed as the window comes on and
    // leaves the screen.
    keys_ = new SearchKeys(model_, this, topBar_->searchWell()->field(), this);
    // The window opens ready for typing, ahead of the sidebar's rows in the focus chain.
    topBar_->searchWell()->field()->setFocus(Qt::OtherFocusReason);
    // Ctrl+F anywhere in this window goes through focusSearch, which sets the state's flag as well
    // as the focus.
    auto* focus = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    focus->setContext(Qt::WindowShortcut);
    connect(focus, &QShortcut::activated, this, &WorkspaceView::focusSearch);

    connect(topBar_, &TopBar::settingsRequested, this, &WorkspaceView::settingsRequested);
    connect(&model_, &AppModel::changed, this, &WorkspaceView::refresh);
    // The sheet is opened or let go whenever the model's enlarged flag changes.
    connect(&model_, &AppModel::showsEnlargedChanged, this, [this] { presentSheet(model_.showsEnlarged()); });
    // The confirmation follows the state's flag, so whatever raises that flag raises the dialog.
    connect(state_, &WorkspaceState::confirmDeleteChanged, this, &WorkspaceView::presentConfirmation);
    refresh();
    FittingMinimum::follow(this, smallestSize);
    snapshotWhenAsked(this, model_, model_.isDemo(), [this] { prepareSnapshot(); });
}

WorkspaceView::~WorkspaceView() {
    // A window destroyed while still counted is taken off the count, so each workspaceAppeared
    // gets its workspaceDisappeared.
    if (counted_) leftScreen();
}

// Top to bottom: top bar, divider, the three banners, then the content row.
QWidget* WorkspaceView::buildMainColumn() {
    auto* main = new QWidget(this);
    QVBoxLayout* layout = column(main);
    topBar_ = new TopBar(model_, *state_, main);
    layout->addWidget(topBar_);
    layout->addWidget(new Divider(Qt::Horizontal, main));
    demoBanner_ = new DemoBanner(main);
    layout->addWidget(demoBanner_);
    hintBanner_ = new SearchHintBanner(model_, main);
    layout->addWidget(hintBanner_);
    errorBanner_ = new ErrorBanner(model_, main);
    layout->addWidget(errorBanner_);
    // Stretch 1 gives the content row all the height the bars and banners leave.
    layout->addWidget(buildContentRow(), 1);
    return main;
}

QWidget* WorkspaceView::buildContentRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The results column and its divider share one box, so refresh hides or shows both together.
    resultsBox_ = new QWidget(row);
    auto* resultsRow = new QHBoxLayout(resultsBox_);
    resultsRow->setContentsMargins(0, 0, 0, 0);
    resultsRow->setSpacing(0);
    results_ = new ResultsColumn(model_, *state_, resultsBox_);
    results_->setFixedWidth(Fonts::scaled(resultsWidth));
    resultsRow->addWidget(results_);
    resultsRow->addWidget(new Divider(Qt::Vertical, resultsBox_));
    layout->addWidget(resultsBox_);

    auto* paneColumn = new QWidget(row);
    QVBoxLayout* pane = column(paneColumn);
    headingBox_ = new QWidget(paneColumn);
    auto* headingRow = new QHBoxLayout(headingBox_);
    // Side insets match the viewer box's so the heading lines up with the viewer; 24 above and 20
    // below.
    headingRow->setContentsMargins(paneInset, 24, paneInset, 20);
    heading_ = new Heading(model_, *state_, headingBox_);
    headingRow->addWidget(heading_);
    pane->addWidget(headingBox_);

    panes_ = new QStackedWidget(paneColumn);
    askView_ = new AskView(model_, model_.asker(), panes_);
    timelineView_ = new SessionTimelineView(model_, panes_);
    viewer_ = new ViewerPane(model_, *state_);
    viewerBox_ = new ViewerBox(*state_, viewer_, panes_);
    loading_ = new LoadingState(model_, *state_, panes_);
    empty_ = new EmptyState(model_, *state_, panes_);
    // refresh picks pages by widget, not by index, so this order only decides which page the stack
    // shows before the first refresh (the first one added).
    for (QWidget* page : {static_cast<QWidget*>(askView_), static_cast<QWidget*>(timelineView_), viewerBox_,
                          static_cast<QWidget*>(loading_), static_cast<QWidget*>(empty_)}) {
        panes_->addWidget(page);
    }
    pane->addWidget(panes_, 1);

    bottomBox_ = new QWidget(paneColumn);
    auto* bottomColumn = new QVBoxLayout(bottomBox_);
    // Inset like the heading and viewer, with 18 below and 14 between its items.
    bottomColumn->setContentsMargins(paneInset, 0, paneInset, 18);
    bottomColumn->setSpacing(14);
    bottom_ = new BottomHistory(model_, *state_, bottomBox_);
    bottomColumn->addWidget(bottom_);
    pane->addWidget(bottomBox_);

    layout->addWidget(paneColumn, 1);
    return row;
}

// Gives the viewer itself rather than its padded box, so callers never see the wrapper.
QWidget* WorkspaceView::currentPane() const {
    QWidget* page = panes_->currentWidget();
    return page == viewerBox_ ? viewer_ : page;
}

QString WorkspaceView::title(bool isDemo) { return isDemo ? QStringLiteral("Quillory Demo") : QStringLiteral("Quillory"); }

// A query gives a quoted subtitle such as “cats”; without one it is the model's date title, which
// refresh allows to be empty.
QString WorkspaceView::subtitle() const {
    if (!model_.query().isEmpty()) return tr("“%1”").arg(model_.query());
    return model_.dateTitle();
}

void WorkspaceView::refresh() {
    // Read once and used below for the empty state's second flag.
    const std::int64_t count = model_.stats().count;
    // A search trouble in the model counts as questions refused, which turns the Ask lens into the
    // empty state.
    arrangement_ = WorkspaceLayout::of({model_.lens(), model_.query().isEmpty(), model_.memories().empty(),
                                        model_.selected().has_value(), model_.isLoading(),
                                        model_.searchTrouble().has_value()});
    headingBox_->setVisible(arrangement_.heading);
    resultsBox_->setVisible(arrangement_.resultsColumn);
    bottomBox_->setVisible(arrangement_.bottomHistory);
    switch (arrangement_.pane) {
    case WorkspaceLayout::Pane::ask: panes_->setCurrentWidget(askView_); break;
    case WorkspaceLayout::Pane::timeline: panes_->setCurrentWidget(timelineView_); break;
    case WorkspaceLayout::Pane::viewer: panes_->setCurrentWidget(viewerBox_); break;
    case WorkspaceLayout::Pane::loading: panes_->setCurrentWidget(loading_); break;
    case WorkspaceLayout::Pane::empty: panes_->setCurrentWidget(empty_); break;
    }
    // An empty list over a library that failed, or over pictures on disk, is no first run.
    empty_->setFlags({model_.showsFirstRun(), count != 0 && model_.query().isEmpty()});

    demoBanner_->setVisible(model_.isDemo());
    hintBanner_->setShown(model_.showsSearchHint());
    errorBanner_->setVisible(model_.errorMessage().has_value());
    // The message is set only when there is one; a hidden banner keeps its last text.
    if (model_.errorMessage()) errorBanner_->setMessage(*model_.errorMessage());

    const QString sub = subtitle();
    // The desktop's window lists read "what — application".
    setWindowTitle(sub.isEmpty() ? title(model_.isDemo()) : sub + QStringLiteral(" — ") + title(model_.isDemo()));
    // An open sheet is told to follow every model change.
    if (sheet_) sheet_->follow();
}

// Sets the flag first, then moves the focus only if the field lacks it, so a second Ctrl+F leaves
// the field's focus as it is.
void WorkspaceView::focusSearch() {
    state_->setSearchFocused(true);
    QLineEdit* field = topBar_->searchWell()->field();
    if (!field->hasFocus()) field->setFocus(Qt::ShortcutFocusReason);
}

// Applies the snapshot options to the demo model in a fixed order: query, whole history, day
// shift, lens, searches, text pane and enlarged sheet.
void WorkspaceView::prepareSnapshot() {
    if (!model_.isDemo()) return;
    const QStringList& arguments = model_.services().arguments;
    const QStringList shown = Snapshot::shown(arguments);
    if (const auto query = Snapshot::value(QStringLiteral("--snapshot-query"), arguments)) model_.setQuery(*query);
    if (shown.contains(QStringLiteral("all-history"))) model_.setDay(std::nullopt);
    // The shift applies only while a day is set, so after all-history has cleared the day it does
    // nothing.
    if (const auto shift = Snapshot::dayShift(arguments); shift && model_.day()) {
        // Beyond a few thousand years the calendar holds the day at its end anyway.
        const int days = int(std::clamp<std::int64_t>(*shift, -4'000'000, 4'000'000));
        const Calendar calendar;
        // The shifted day is moved to its start.
        model_.setDay(calendar.startOfDay(calendar.addingDays(*model_.day(), days)));
    }
    if (shown.contains(QStringLiteral("timeline"))) model_.setLens(Lens::timeline);
    if (shown.contains(QStringLiteral("by-meaning"))) {
        // The search by meaning runs as a model task, and its cancel token is not read.
        ModelTask::start([model = &model_](CancelToken) { return model->searchByMeaning(); });
    }
    if (const auto question = Snapshot::value(QStringLiteral("--snapshot-ask"), arguments)) {
        // This comes after the timeline option, so a question wins over the timeline lens.
        model_.setLens(Lens::ask);
        model_.setQuestion(*question);
        ModelTask::start([model = &model_](CancelToken) { return model->ask(); });
    }
    if (shown.contains(QStringLiteral("text"))) state_->setShowText(true);
    if (shown.contains(QStringLiteral("enlarged"))) model_.setShowsEnlarged(true);
}

std::function<void()>& WorkspaceView::openWorkspace() {
    // One action shared by every workspace window; it stays empty until some window first comes on
    // screen.
    static std::function<void()> action;
    return action;
}

std::vector<QWidget*> WorkspaceView::tabRegions() const {
    // Regions in the order the Tab key visits them, top bar and sidebar first, down to the bottom
    // history.
    return {topBar_, sidebar_, demoBanner_, hintBanner_, errorBanner_, resultsBox_, headingBox_, panes_, bottomBox_};
}

bool WorkspaceView::focusNextPrevChild(bool next) {
    // Falls back to Qt's own chain when TabOrder::move reports that it moved nothing.
    return TabOrder::move(tabRegions(), next) || QWidget::focusNextPrevChild(next);
}

void WorkspaceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The window's background behind every column.
    painter.fillRect(rect(), Palette::background());
}

void WorkspaceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Repeated show events are harmless, since followScreen acts only when the answer changes.
    followScreen();
}

void WorkspaceView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followScreen();
}

void WorkspaceView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimising or restoring arrives here as a window state change.
    if (event->type() == QEvent::WindowStateChange) followScreen();
}

// Counted exactly while on screen: Qt sends a window several show events for one showing,
// and minimising may or may not hide it, so only a change of the answer counts.
void WorkspaceView::followScreen() {
    // Visible but minimised counts as off screen.
    const bool onScreen = isVisible() && !window()->isMinimized();
    if (onScreen && !counted_) cameOnScreen();
    if (!onScreen && counted_) leftScreen();
}

void WorkspaceView::cameOnScreen() {
    // Set first, so a second call while this one runs sees the window as already counted.
    counted_ = true;
    leaveOpenAction();
    keys_->install();
    model_.workspaceAppeared();
}

// The action shows whichever window came on screen last. It stays the same function object,
// since showing the window again runs this while the action itself is running.
void WorkspaceView::leaveOpenAction() {
    // Static and shared by every window; as a QPointer it reads null once that window is
    // destroyed.
    static QPointer<WorkspaceView> shownLast;
    shownLast = this;
    // The action is set only once; later windows just update shownLast.
    if (openWorkspace()) return;
    openWorkspace() = [] {
        const QPointer<WorkspaceView> window = shownLast;
        if (!window) return;
        // Clears only the minimised bit, so a maximised or full-screen state survives.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    };
}

// Undoes cameOnScreen: the keys go and the model is told the window left.
void WorkspaceView::leftScreen() {
    counted_ = false;
    keys_->remove();
    model_.workspaceDisappeared();
}

// Closing a dialog clears its flag, which asks to close it again while its first close is
// still under way: each dialog is let go exactly once, whichever way it closes.
void WorkspaceView::presentSheet(bool shown) {
    if (shown && !sheet_) {
        sheet_ = new EnlargedSheet(model_, this);
        // The handler captures this very dialog, so when an older one finishes late it cannot
        // clear a newer sheet_.
        connect(sheet_, &QDialog::finished, this, [this, sheet = sheet_] {
            if (sheet_ == sheet) sheet_ = nullptr;
            // Deleted later, since the dialog is still inside its own finished signal.
            sheet->deleteLater();
        });
        sheet_->open();
    } else if (!shown && sheet_) {
        // Cleared before the reject, so the finished handler finds sheet_ already changed and only
        // deletes the dialog.
        EnlargedSheet* sheet = std::exchange(sheet_, nullptr);
        // Only a visible sheet is rejected; its finished handler then deletes it.
        if (sheet->isVisible()) sheet->reject();
    }
}

void WorkspaceView::presentConfirmation(bool shown) {
    if (shown && !confirmation_) {
        confirmation_ = new DeleteConfirmation(this);
        connect(confirmation_, &QDialog::accepted, this,
                [this] { ModelTask::start([model = &model_](CancelToken) { return model->deleteSelected(); }); });
        connect(confirmation_, &QDialog::finished, this, [this, confirmation = confirmation_] {
            if (confirmation_ == confirmation) confirmation_ = nullptr;
            confirmation->deleteLater();
            // Clearing the flag calls back into this method with false, but confirmation_ is
            // already null by then, so nothing is closed twice; when the flag itself started the
            // close it is already false and no signal fires.
            state_->setConfirmDelete(false);
        });
        confirmation_->open();
    } else if (!shown && confirmation_) {
        DeleteConfirmation* confirmation = std::exchange(confirmation_, nullptr);
        if (confirmation->isVisible()) confirmation->reject();
    }
}

}  // namespace quillory
