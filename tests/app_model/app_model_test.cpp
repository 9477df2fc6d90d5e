// The model as the application starts it: defaults, the library opened off the GUI thread,
// demo mode, and the first-run step.
#include "app/model/app_model.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillory {
namespace {

using testing::ModelFixture;

TEST(AppModel, AFreshModelOpensItsLibraryWithAKeyAndTheDefaultSettings) {
    ModelFixture fixture;
    auto model = std::make_unique<AppModel>(fixture.services());
    EXPECT_EQ(model->libraryState(), AppModel::LibraryState::opening) << "construction does not wait for the library";
    EXPECT_EQ(model->store(), nullptr);
    fixture.settle(*model);

    EXPECT_EQ(model->libraryState(), AppModel::LibraryState::open);
    ASSERT_NE(model->store(), nullptr);
    EXPECT_EQ(model->store()->root(), fixture.library());
    EXPECT_TRUE(model->vault().has_value());
    EXPECT_EQ(fixture.keys->items.size(), 1u);
    EXPECT_FALSE(model->errorMessage().has_value());
    EXPECT_FALSE(model->isDemo());
    EXPECT_EQ(model->status(), AppModel::idleStatus());
    EXPECT_EQ(model->interval(), 30);
    EXPECT_TRUE(model->startUpTask().isFinished());
}

TEST(AppModel, FirstRunFollowsThePermissionTheAskAndRecording) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    EXPECT_EQ(model.firstRun(), FirstRun::ready);
    model.requestPermission();
    EXPECT_EQ(model.firstRun(), FirstRun::reopen);
    fixture.screen->setUnavailable("This session runs on Wayland.");
    EXPECT_EQ(model.firstRun(), FirstRun::permission);
    EXPECT_EQ(model.screenUnavailableReason(), QStringLiteral("This session runs on Wayland."));
}

TEST(AppModel, DemoModeOpensAFreshLibraryInTheRuntimeFolderAndWritesNoSetting) {
    ModelFixture fixture;
    fixture.settings->values["interval"] = QStringLiteral("5");
    AppModel& model = fixture.start({QStringLiteral("--demo")});
    EXPECT_TRUE(model.isDemo());
    EXPECT_EQ(model.libraryRoot(), fixture.runtime() / ("QuilloryDemo-" + std::to_string(getpid())));
    EXPECT_EQ(model.libraryState(), AppModel::LibraryState::open);
    EXPECT_FALSE(model.vault().has_value());
    EXPECT_EQ(fixture.keys->reads, 0) << "no picture key in demo mode";
    EXPECT_EQ(model.interval(), 30) << "demo mode reads no setting";
    model.setInterval(10);
    EXPECT_EQ(fixture.settings->changes, 0);
}

}  // namespace
}  // namespace quillory
