// Pictures of the whole workspace window over the sample history, for a person to look at:
// each lens with and without a search or question, and the window at its smallest.
#include "app/model/app_model.h"
#include "app/views/pictures/enlarged_sheet.h"
#include "app/views/workspace/delete_confirmation.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "app/views/workspace/workspace_state.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"
#include "support/view_harness.h"
#include "workspace_fixture.h"

#include <QPushButton>

namespace quillory {
namespace {

class WorkspaceSnapshotTest : public testing::ViewTest {};

struct Scene {
    const char* name;
    Lens lens;
    const char* query;
    const char* question;
    QSize size;
};

TEST_F(WorkspaceSnapshotTest, EachLensWithAndWithoutASearch) {
    const Scene scenes[] = {
        {"workspace_moments", Lens::moments, "", "", WorkspaceView::openingSize},
        {"workspace_moments_query", Lens::moments, "sample", "", WorkspaceView::openingSize},
        {"workspace_timeline", Lens::timeline, "", "", WorkspaceView::openingSize},
        {"workspace_timeline_query", Lens::timeline, "sample", "", WorkspaceView::openingSize},
        {"workspace_ask", Lens::ask, "", "", WorkspaceView::openingSize},
        {"workspace_ask_question", Lens::ask, "", "What was I writing on Friday?", WorkspaceView::openingSize},
        {"workspace_narrowest", Lens::moments, "sample", "", WorkspaceView::smallestSize},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        testing::DemoModel demo;
        AppModel& model = demo.model();
        WorkspaceView view(model);
        view.resize(scene.size);
        view.show();
        demo.settle();
        model.setLens(scene.lens);
        model.setQuery(QString::fromUtf8(scene.query));
        model.setQuestion(QString::fromUtf8(scene.question));
        demo.advance(0.18);
        const QStringList written = testing::snapshot(&view, scene.name, 1);
        EXPECT_EQ(written.size(), 2);
    }
}

// The search hint over an error, as a new owner with a first screenshot may see them.
TEST_F(WorkspaceSnapshotTest, TheHintAndAnError) {
    testing::ModelFixture fixture;
    testing::plantOneScreenshot(fixture);
    AppModel& model = fixture.start();
    WorkspaceView view(model);
    // At the smallest width, where a long message wraps.
    view.resize(WorkspaceView::smallestSize);
    view.show();
    fixture.settle();
    model.setErrorMessage(QStringLiteral("Capture stopped: the X server refused the screen grab (BadMatch). Recording "
                                         "needs an X11 session; on a Wayland-only session there is no screen to read."));
    testing::snapshot(&view, "workspace_banners", 1);
}

TEST_F(WorkspaceSnapshotTest, TheDeleteConfirmationAndTheSheetsFallback) {
    testing::DemoModel demo;
    WorkspaceView view(demo.model());
    view.show();
    demo.settle();
    view.state().setConfirmDelete(true);
    testing::snapshot(view.deleteConfirmation(), "delete_confirmation");
    view.deleteConfirmation()->reject();
    demo.model().setSelectedID(std::nullopt);
    demo.model().setShowsEnlarged(true);
    testing::snapshot(view.enlargedSheet(), "enlarged_sheet_fallback");
}

// The top bar alone at twice the size, in the states a whole window seldom shows together.
TEST_F(WorkspaceSnapshotTest, TheTopBarInItsStates) {
    struct Bar {
        const char* name;
        int width;
        Lens lens;
        const char* text;
        bool recording;
        std::optional<double> pausedFor;
    };
    const Bar bars[] = {
        {"top_bar_off", 1015, Lens::moments, "", false, std::nullopt},
        {"top_bar_recording_search", 1015, Lens::timeline, "sample", true, std::nullopt},
        {"top_bar_paused_question", 1015, Lens::ask, "What did I read on Friday?", false, 1800.0},
        {"top_bar_narrowest", 775, Lens::moments, "sample", true, std::nullopt},
    };
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.name);
        testing::ModelFixture fixture;
        AppModel& model = fixture.start();
        WorkspaceState state;
        if (bar.recording) model.toggleRecording();
        if (bar.pausedFor) model.resumePause(fixture.clock->now() + *bar.pausedFor);
        model.setLens(bar.lens);
        if (bar.lens == Lens::ask) {
            model.setQuestion(QString::fromUtf8(bar.text));
        } else {
            model.setQuery(QString::fromUtf8(bar.text));
        }
        TopBar top(model, state);
        top.resize(bar.width, TopBar::barHeight);
        testing::snapshot(&top, bar.name);
    }
}

}  // namespace
}  // namespace quillory
