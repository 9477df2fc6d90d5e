// Pictures of the whole workspace window with the viewer's text shown (beside the picture, and
// under it when the results column narrows the pane) and over an empty library.
#include "app/views/workspace/workspace_view.h"
#include "viewer_fixture.h"

namespace quillory {
namespace {

class ViewerWindowTest : public testing::ViewTest {};

TEST_F(ViewerWindowTest, Looks) {
    struct Scene {
        const char* name;
        QStringList arguments;
        const char* query;
        bool showText;
        QSize size;
    };
    const Scene scenes[] = {
        {"window_viewer_text", {}, "", true, WorkspaceView::smallestSize},
        {"window_viewer_text_search", {}, "sample", true, WorkspaceView::smallestSize},
        {"window_viewer_text_opening", {}, "sample", true, WorkspaceView::openingSize},
        {"window_empty_search", {}, "nowhere", false, WorkspaceView::smallestSize},
        {"window_first_run", {QStringLiteral("--snapshot-first-run"), QStringLiteral("ready")}, "", false,
         WorkspaceView::smallestSize},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        testing::DemoModel demo(scene.arguments);
        WorkspaceView view(demo.model());
        view.resize(scene.size);
        view.show();
        demo.settle();
        demo.model().setQuery(QString::fromUtf8(scene.query));
        view.state().setShowText(scene.showText);
        demo.advance(0.18);
        testing::settlePictures();
        testing::snapshot(&view, QString::fromUtf8(scene.name), 1);
    }
}

}  // namespace
}  // namespace quillory
