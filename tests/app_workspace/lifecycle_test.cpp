// The window counts itself open in the model exactly while it is on screen, and leaves the
// action that shows it again.
#include "app/model/app_model.h"
#include "app/views/workspace/search_keys.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"
#include "support/view_harness.h"

namespace quillory {
namespace {

class LifecycleTest : public testing::ViewTest {};

TEST_F(LifecycleTest, CountedWhileShownAndNotMinimised) {
    testing::ModelFixture fixture;
    AppModel& model = fixture.start();
    ASSERT_EQ(model.openWorkspaces(), 0);
    auto view = std::make_unique<WorkspaceView>(model);

    struct Step {
        const char* name;
        std::function<void(WorkspaceView&)> act;
        int open;
    };
    const Step steps[] = {
        {"shown", [](WorkspaceView& v) { v.show(); }, 1},
        {"shown again", [](WorkspaceView& v) { v.show(); }, 1},
        {"hidden", [](WorkspaceView& v) { v.hide(); }, 0},
        {"hidden twice", [](WorkspaceView& v) { v.hide(); }, 0},
        {"shown after hiding", [](WorkspaceView& v) { v.show(); }, 1},
        {"minimised", [](WorkspaceView& v) { v.showMinimized(); }, 0},
        {"minimised again", [](WorkspaceView& v) { v.showMinimized(); }, 0},
        {"restored", [](WorkspaceView& v) { v.showNormal(); }, 1},
        {"maximised", [](WorkspaceView& v) { v.showMaximized(); }, 1},
        {"closed", [](WorkspaceView& v) { v.close(); }, 0},
        {"closed twice", [](WorkspaceView& v) { v.close(); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(*view);
        fixture.settle();
        EXPECT_EQ(model.openWorkspaces(), step.open);
        EXPECT_EQ(view->isCounted(), step.open == 1);
        EXPECT_EQ(view->searchKeys()->isInstalled(), step.open == 1);
    }
    view->show();
    fixture.settle();
    ASSERT_EQ(model.openWorkspaces(), 1);
    // A window that goes while shown leaves the count too.
    view.reset();
    EXPECT_EQ(model.openWorkspaces(), 0);
}

TEST_F(LifecycleTest, ShowingTheWindowReadsTheList) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    // The sample history's window is already counted once; a second window reads the list of
    // the day chosen meanwhile.
    model.setDay(std::nullopt);
    WorkspaceView view(model);
    view.show();
    demo.settle();
    EXPECT_EQ(model.openWorkspaces(), 2);
    EXPECT_EQ(model.memories().size(), 16u);
}

TEST_F(LifecycleTest, TheReopenActionShowsTheWindowAgain) {
    testing::ModelFixture fixture;
    AppModel& model = fixture.start();
    auto view = std::make_unique<WorkspaceView>(model);
    view->show();
    ASSERT_TRUE(WorkspaceView::openWorkspace());
    view->showMinimized();
    WorkspaceView::openWorkspace()();
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->isMinimized());
    EXPECT_EQ(model.openWorkspaces(), 1);
    view->close();
    WorkspaceView::openWorkspace()();
    EXPECT_TRUE(view->isVisible());
    // Once the window is gone, the action does nothing.
    view.reset();
    WorkspaceView::openWorkspace()();
    EXPECT_EQ(model.openWorkspaces(), 0);
}

}  // namespace
}  // namespace quillory
