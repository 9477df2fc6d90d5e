// The window over a library in trouble: the first-run steps never show over screenshots on disk
// or a library that could not be opened, and the error offers to open the library's folder.
#include "app/model/app_model.h"
#include "app/views/workspace/banners.h"
#include "app/views/workspace/states/empty_state.h"
#include "app/views/workspace/states/first_run_view.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/model_fixture.h"
#include "support/view_harness.h"
#include "workspace_fixture.h"

#include <filesystem>
#include <functional>
#include <fstream>

namespace quillory {
namespace {

namespace fs = std::filesystem;

class LibraryTroubleViewTest : public testing::ViewTest {};

TEST_F(LibraryTroubleViewTest, FirstRunStepsShowOnlyOverANewLibrary) {
    struct Case {
        const char* name;
        std::function<void(const testing::ModelFixture&)> prepare;
        bool firstRun;
        bool folderOffered;
    };
    const Case cases[] = {
        {"a new library", [](const testing::ModelFixture&) {}, true, false},
        {"a database emptied beside its screenshots",
         [](const testing::ModelFixture& fixture) {
             testing::plantOneScreenshot(fixture);
             fs::resize_file(fixture.library() / "history.sqlite", 0);
         },
         false, true},
        {"a database gone beside its screenshots",
         [](const testing::ModelFixture& fixture) {
             testing::plantOneScreenshot(fixture);
             for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"})
                 fs::remove(fixture.library() / name);
         },
         false, true},
        {"screenshots on disk and no row",
         [](const testing::ModelFixture& fixture) {
             HistoryStore{fixture.library()};
             std::ofstream(fixture.library() / "Images" / "stray.jpg") << "jpeg";
         },
         false, false},
        {"a file where the library folder belongs",
         [](const testing::ModelFixture& fixture) {
             std::ofstream(fixture.library()) << "not a folder";
         },
         false, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        testing::ModelFixture fixture;
        row.prepare(fixture);
        AppModel& model = fixture.start();
        model.setDay(std::nullopt);
        WorkspaceView view(model);
        view.show();
        fixture.settle();

        ASSERT_EQ(model.memories().size(), 0u);
        EXPECT_EQ(view.emptyState()->flags().libraryEmpty, row.firstRun);
        EXPECT_EQ(view.emptyState()->firstRun()->isVisible(), row.firstRun);
        if (row.folderOffered) {
            ASSERT_TRUE(view.errorBanner()->isVisible());
            EXPECT_TRUE(view.errorBanner()->folderButton()->isVisible());
        } else {
            EXPECT_FALSE(view.errorBanner()->folderButton()->isVisible());
        }
    }
}

}  // namespace
}  // namespace quillory
