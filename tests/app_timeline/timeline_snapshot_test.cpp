// Pictures of the timeline lens for a person to look at: a busy day from its top and with its
// newest stretch centred, a row expanded, a card and a thumbnail under the pointer, the pane
// at the window's smallest width, all history with its day headers, the sample history, and
// the whole window in the lens.
#include "app/model/app_model.h"
#include "app/views/timeline/session_card.h"
#include "app/views/timeline/session_column.h"
#include "app/views/timeline/session_row.h"
#include "app/views/timeline/session_row_screenshots.h"
#include "app/views/timeline/session_timeline_view.h"
#include "app/views/workspace/workspace_view.h"
#include "busy_day.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QScrollArea>
#include <QScrollBar>

namespace quillory {
namespace {

class TimelineSnapshotTest : public testing::ViewTest {};

// The busy day, opened in the timeline lens with a workspace counted open.
AppModel& startBusyDay(testing::ModelFixture& fixture) {
    testing::plantBusyDay(fixture);
    fixture.settings->values["lens"] = QStringLiteral("timeline");
    AppModel& model = fixture.start();
    model.workspaceAppeared();
    fixture.settle();
    return model;
}

// Renders once so that the thumbnails on screen ask for their pictures, waits for them, then
// writes the pictures.
void picture(QWidget* widget, const QString& name, qreal scale = 1) {
    Snapshot::render(widget, scale);
    testing::settlePictures();
    testing::snapshot(widget, name, scale);
}

TEST_F(TimelineSnapshotTest, ABusyDay) {
    testing::ModelFixture fixture;
    AppModel& model = startBusyDay(fixture);
    ASSERT_GE(model.sessions().size(), 8u);
    SessionTimelineView view(model);
    view.resize(1016, 1300);
    view.show();
    fixture.settle();
    picture(&view, "timeline_busy_day_newest");

    // A screenshot of the second stretch selected, the column scrolled to its top.
    model.setSelectedID(model.sessions()[1].memories[20].id);
    view.scrollArea()->verticalScrollBar()->setValue(0);
    picture(&view, "timeline_busy_day");

    // The first stretch expanded, a card and a thumbnail under the pointer.
    SessionRow* first = view.column()->row(model.sessions()[0].id);
    ASSERT_NE(first, nullptr);
    first->setExpanded(true);
    SessionRow* second = view.column()->row(model.sessions()[1].id);
    testing::hover(second->card()->screenshots()->thumbnails().at(2));
    SessionRow* third = view.column()->row(model.sessions()[2].id);
    testing::hover(third->card());
    picture(&view, "timeline_busy_day_expanded");
    model.workspaceDisappeared();
    fixture.settle();
}

TEST_F(TimelineSnapshotTest, TheNarrowestPaneAndAllHistory) {
    testing::ModelFixture fixture;
    AppModel& model = startBusyDay(fixture);
    SessionTimelineView view(model);
    // The pane beside the sidebar at the window's smallest width.
    view.resize(WorkspaceView::smallestSize.width() - WorkspaceView::sidebarWidth, 900);
    view.show();
    model.setDay(std::nullopt);
    fixture.advance(0.18);
    fixture.settle();
    view.scrollArea()->verticalScrollBar()->setValue(0);
    picture(&view, "timeline_all_history_narrowest");
    model.workspaceDisappeared();
    fixture.settle();
}

TEST_F(TimelineSnapshotTest, TheSampleHistory) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    model.setLens(Lens::timeline);
    demo.settle();
    SessionTimelineView view(model);
    view.resize(1016, 760);
    view.show();
    demo.settle();
    picture(&view, "timeline_sample");
}

TEST_F(TimelineSnapshotTest, TheWholeWindow) {
    testing::ModelFixture fixture;
    AppModel& model = startBusyDay(fixture);
    WorkspaceView window(model);
    window.resize(WorkspaceView::openingSize);
    window.show();
    fixture.settle();
    picture(&window, "workspace_timeline_busy_day");
    window.resize(WorkspaceView::smallestSize);
    fixture.settle();
    picture(&window, "workspace_timeline_busy_day_smallest");
    model.workspaceDisappeared();
    fixture.settle();
}

}  // namespace
}  // namespace quillory
