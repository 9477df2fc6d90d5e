// The model as the application starts it, its value types, the first-run step and the time a
// quit is expected.
#include "app/model/app_model.h"
#include "app/model/quit_expectation.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillory {
namespace {

using testing::ModelFixture;

// Holding the fake keyring keeps the library opening past the constructor, so construction returns
// without waiting; releasing it and settling lets opening finish.
TEST(AppModel, OpensItsLibraryAfterConstructionHasReturned) {
    ModelFixture fixture;
    fixture.keys->hold();  // the keyring asks the owner to unlock it
    auto model = std::make_unique<AppModel>(fixture.services());
    EXPECT_EQ(model->libraryState(), AppModel::LibraryState::opening);
    EXPECT_EQ(model->store(), nullptr);
    fixture.keys->release();
    fixture.settle(*model);

    EXPECT_EQ(model->libraryState(), AppModel::LibraryState::open);
    ASSERT_NE(model->store(), nullptr);
    EXPECT_EQ(model->store()->root(), fixture.library());
    EXPECT_TRUE(model->vault().has_value());
    // Opening leaves exactly one item in the fake keyring.
    EXPECT_EQ(fixture.keys->items.size(), 1u);
    EXPECT_FALSE(model->errorMessage().has_value());
    EXPECT_FALSE(model->isDemo());
    EXPECT_EQ(model->status(), AppModel::idleStatus());
    EXPECT_EQ(model->day(), Calendar().startOfDay(fixture.clock->now()));
    EXPECT_EQ(model->loginItemState(), LoginItem::State::off);
    EXPECT_TRUE(model->startUpTask().isFinished());
}

TEST(AppModel, DemoModeOpensAFreshLibraryInTheTemporaryFolderWithoutAKey) {
    ModelFixture fixture;
    AppModel& model = fixture.start({"--demo"});
    EXPECT_TRUE(model.isDemo());
    // The demo folder carries the process id, so two demo runs at once use different folders.
    EXPECT_EQ(model.libraryRoot(), fixture.temporary() / ("QuilloryDemo-" + std::to_string(getpid())));
    EXPECT_EQ(model.libraryState(), AppModel::LibraryState::open);
    EXPECT_FALSE(model.vault().has_value());
    // No keyring read happens, and changing the interval writes no settings: demo mode leaves
    // stored state alone.
    EXPECT_EQ(fixture.keys->reads, 0);
    model.setInterval(10);
    EXPECT_EQ(fixture.settings->changes, 0);
}

TEST(AppModel, FirstRunFollowsThePermissionTheAskAndRecording) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    // Trace: a fresh start is ready, after the ask it becomes reopen, and once the screen is
    // unavailable it falls back to permission even though the ask happened, with the reason
    // reported.
    EXPECT_EQ(model.firstRun(), FirstRun::ready);
    model.requestPermission();
    EXPECT_TRUE(model.askedForPermission());
    EXPECT_EQ(model.firstRun(), FirstRun::reopen);
    fixture.screen->setUnavailable("This session runs on Wayland, which does not let Quillory see the screen.");
    EXPECT_EQ(model.firstRun(), FirstRun::permission);
    EXPECT_EQ(model.screenUnavailableReason(),
              "This session runs on Wayland, which does not let Quillory see the screen.");
    EXPECT_FALSE(model.screenRecordingAllowed());
}

TEST(AppModel, RequestingThePermissionAnnouncesAChange) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    int changes = 0;
    // Counts changed signals, so the test can require exactly one per permission request.
    QObject::connect(&model, &AppModel::changed, [&] { ++changes; });
    model.requestPermission();
    EXPECT_EQ(changes, 1);
}

TEST(FirstRun, IsMadeFromTheNamesOfItsFirstFourSteps) {
    // Only the exact lowercase names of the four steps, plus "self" as another name for waiting,
    // are accepted; "done", another case and the empty string give none.
    const std::pair<const char*, std::optional<FirstRun>> cases[] = {
        {"permission", FirstRun::permission}, {"reopen", FirstRun::reopen}, {"ready", FirstRun::ready},
        {"waiting", FirstRun::waiting},       {"self", FirstRun::waiting},  {"done", std::nullopt},
        {"Ready", std::nullopt},              {"", std::nullopt},
    };
    for (const auto& [name, step] : cases) EXPECT_EQ(FirstRun::named(name), step) << name;
}

TEST(Lens, HasRawValuesAndHelp) {
    // Each lens round-trips: rawValue gives its name, and named parses only that exact spelling.
    EXPECT_EQ(Lens(Lens::moments).rawValue(), "moments");
    EXPECT_EQ(Lens(Lens::timeline).rawValue(), "timeline");
    EXPECT_EQ(Lens(Lens::ask).rawValue(), "ask");
    EXPECT_EQ(Lens::named("ask"), Lens::ask);
    EXPECT_EQ(Lens::named("Ask"), std::nullopt);
    EXPECT_EQ(Lens(Lens::moments).help(), "One screenshot at a time");
    EXPECT_EQ(Lens(Lens::timeline).help(), "The day grouped into stretches of work");
    EXPECT_EQ(Lens(Lens::ask).help(), "Ask a question and get the moments that answer it");
}

TEST(QuitExpectation, HoldsUntilItsTime) {
    // The expectation is global, so it is cleared at both ends to leave nothing for other tests.
    QuitExpectation::expectUntil(std::nullopt);
    EXPECT_FALSE(QuitExpectation::isExpected(100));
    QuitExpectation::expectUntil(160);
    // The end time is exclusive: 159.9 is still expected, 160 is not.
    EXPECT_TRUE(QuitExpectation::isExpected(159.9));
    EXPECT_FALSE(QuitExpectation::isExpected(160));
    QuitExpectation::expectUntil(std::nullopt);
}

}  // namespace
}  // namespace quillory
