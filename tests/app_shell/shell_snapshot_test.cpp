// Pictures of what the shell puts on screen, for a person to look at: the main window over the
// sample history as it opens and at its smallest, the settings window as the commands open
// it, and the tray menu while recording and during a timed pause.
#include "app/model/app_model.h"
#include "app/shell/quillory_app.h"
#include "app/shell/tray_menu.h"
#include "app/views/pictures/picture_work.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"
#include "support/view_harness.h"

#include "shell_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>

namespace quillory {
namespace {

class ShellSnapshotTest : public testing::ViewTest {};

TEST_F(ShellSnapshotTest, TheMainWindowAsItOpensAndAtItsSmallest) {
    const struct {
        const char* name;
        QSize size;
    } sizes[] = {
        {"main_window", WorkspaceView::openingSize},
        {"main_window_smallest", WorkspaceView::smallestSize},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        testing::DemoModel demo;
        QuilloryApp application(demo.model(), testing::withoutTray());
        application.start();
        QWidget* main = application.mainWindow();
        main->resize(size.size);
        demo.settle();
        // The filmstrip's thumbnails, decoded on threads of their own.
        ASSERT_TRUE(testing::spinUntil([] { return PictureWork::pending() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(main->size(), size.size);
        EXPECT_EQ(testing::snapshot(main, size.name, 1).size(), 2);
    }
}

TEST_F(ShellSnapshotTest, TheSettingsWindowAsTheCommandsOpenIt) {
    testing::DemoModel demo;
    QuilloryApp application(demo.model(), testing::withoutTray());
    application.start();
    application.openSettings();
    demo.settle();
    EXPECT_EQ(testing::snapshot(application.settingsWindow(), "settings_window", 1).size(), 2);
}

TEST_F(ShellSnapshotTest, TheTrayMenuWhileRecordingAndDuringATimedPause) {
    testing::ModelFixture fixture;
    AppModel& model = fixture.start();
    TrayMenu tray(model, {[] {}, [] {}, [] {}});
    model.toggleRecording();
    fixture.settle();
    ASSERT_TRUE(model.isRecording());
    EXPECT_EQ(testing::snapshot(tray.menu(), "tray_menu_recording").size(), 2);

    model.stop();
    model.resumePause(fixture.clock->now() + 3600);
    EXPECT_EQ(testing::snapshot(tray.menu(), "tray_menu_paused").size(), 2);
}

}  // namespace
}  // namespace quillory
