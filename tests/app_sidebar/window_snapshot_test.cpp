// Pictures of the whole window with the sidebar, heading, results column and bottom history in
// place, for a person to look at: an empty library, a full one with and without a search, a
// timed pause, each at the opening and at the smallest size.
#include "app/model/app_model.h"
#include "app/views/workspace/workspace_view.h"
#include "listed_library.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

namespace quillory {
namespace {

class WindowSnapshotTest : public testing::ViewTest {};

TEST_F(WindowSnapshotTest, AnEmptyLibrary) {
    for (const QSize size : {WorkspaceView::openingSize, WorkspaceView::smallestSize}) {
        testing::DemoModel demo({"--snapshot-first-run", "permission"});
        WorkspaceView view(demo.model());
        view.resize(size);
        view.show();
        demo.settle();
        testing::snapshot(&view, QStringLiteral("window_empty_%1").arg(size.width()), 1);
    }
}

TEST_F(WindowSnapshotTest, TheSampleHistoryAtTheSmallestSizeWithAndWithoutASearch) {
    testing::DemoModel demo;
    WorkspaceView view(demo.model());
    view.resize(WorkspaceView::smallestSize);
    view.show();
    demo.settle();
    testing::snapshot(&view, "window_sample_1000", 1);
    demo.model().setQuery(QStringLiteral("sample"));
    demo.advance(0.18);
    testing::snapshot(&view, "window_sample_search_1000", 1);
}

// Many screenshots with longer texts: three-line passages, "Show earlier", a timed pause.
TEST_F(WindowSnapshotTest, AFullLibraryWithASearchAndATimedPause) {
    for (const QSize size : {WorkspaceView::openingSize, WorkspaceView::smallestSize}) {
        testing::ModelFixture fixture;
        testing::plantScreenshots(fixture, 1600, 600);
        AppModel& model = fixture.start();
        WorkspaceView view(model);
        view.resize(size);
        view.show();
        fixture.settle();
        model.resumePause(fixture.clock->now() + 1800);
        model.setDay(std::nullopt);
        model.setQuery(QStringLiteral("report"));
        fixture.advance(0.18);
        model.setSelectedID(model.memories()[3].id);
        testing::snapshot(&view, QStringLiteral("window_search_%1").arg(size.width()), 1);
    }
}

}  // namespace
}  // namespace quillory
