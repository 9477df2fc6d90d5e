// Pictures of the whole workspace window over the sample history, for a person to look at:
// each lens with and without a search or question, and the window at its smallest.
#include "app/model/app_model.h"
#include "app/views/workspace_view.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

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

}  // namespace
}  // namespace quillory
