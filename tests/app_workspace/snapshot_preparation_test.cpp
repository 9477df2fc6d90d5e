// Snapshot mode's preparation of the window from its launch options.
#include "app/model/app_model.h"
#include "app/views/workspace/workspace_state.h"
#include "app/views/workspace/workspace_view.h"
#include "core/time/local_calendar.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"
#include "support/view_harness.h"

namespace quillory {
namespace {

// The fixture adds nothing. Each test builds its own model from launch options, because the
// options are fixed when the model is made.
class SnapshotPreparationTest : public testing::ViewTest {};

TEST_F(SnapshotPreparationTest, AppliesEachOptionInItsOrder) {
    // "all-history" comes before the day shift, which then finds no day to move.
    testing::DemoModel demo({"--snapshot-query", "sample", "--snapshot-show", "all-history,timeline,text,enlarged",
                             "--snapshot-day", "-1"});
    AppModel& model = demo.model();
    WorkspaceView view(model);
    view.show();
    demo.settle();
    // The window is shown and settled before preparation, so the options are applied to a window
    // that is already up.
    view.prepareSnapshot();
    EXPECT_EQ(model.query(), QStringLiteral("sample"));
    // The day is empty because "all-history" cleared it before the `-1` shift ran, which then had
    // no day to move.
    EXPECT_EQ(model.day(), std::nullopt);
    EXPECT_EQ(model.lens(), Lens::timeline);
    EXPECT_TRUE(view.state().showText());
    EXPECT_TRUE(model.showsEnlarged());
}

TEST_F(SnapshotPreparationTest, MovesTheDayAndAsksAQuestion) {
    testing::DemoModel demo({"--snapshot-day", "-2", "--snapshot-ask", "What was I writing?"});
    AppModel& model = demo.model();
    ASSERT_TRUE(model.day());
    // Today's day is captured before preparation, so the expected day can be computed with the
    // same calendar.
    const double today = *model.day();
    WorkspaceView view(model);
    view.prepareSnapshot();
    const Calendar calendar;
    // For example, `-2` moves two days back from today and snaps to that day's start.
    EXPECT_EQ(model.day(), calendar.startOfDay(calendar.addingDays(today, -2)));
    EXPECT_EQ(model.lens(), Lens::ask);
    EXPECT_EQ(model.question(), QStringLiteral("What was I writing?"));
    EXPECT_FALSE(model.showsEnlarged());
    // The question is asked, and the preparation did not wait for it.
    EXPECT_EQ(model.askCount(), 0);
    demo.settle();
    EXPECT_EQ(model.askCount(), 1);
}

// A non-demo model is given the same snapshot options, and preparation leaves its query and lens
// at their defaults.
TEST_F(SnapshotPreparationTest, NothingOutsideDemoMode) {
    testing::ModelFixture fixture;
    AppModel& model = fixture.start({"--snapshot-query", "sample", "--snapshot-show", "timeline"});
    WorkspaceView view(model);
    view.prepareSnapshot();
    EXPECT_EQ(model.query(), QString());
    EXPECT_EQ(model.lens(), Lens::moments);
}

}  // namespace
}  // namespace quillory
