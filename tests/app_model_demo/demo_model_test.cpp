/*
 * Tests the application model's demo mode, started through ModelFixture with command-line
 * arguments. "--demo" alone seeds a small sample history, adding "--snapshot-first-run" leaves the
 * library empty, and "--snapshot-scale" generates a large library of a requested count and
 * spacing. Each test reads the outcome from the store's screenshot count, the model's status and
 * its error message. The scale tests also capture standard error with StandardError so the summary
 * line can be matched. Tests that install a SaveSteps hook, which is set through a static call,
 * clear it after start so that later tests save normally.
 */
#include "app/model/app_model.h"

#include "app_model_demo/sample_support.h"
#include "core/store/save_steps.h"
#include "support/app/model_fixture.h"
#include "support/case_label.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace quillory;
using quillory::testing::ModelFixture;
using ::testing::MatchesRegex;

namespace {

using quillory::testing::PrintTo;

// Returns -1 when the model has no store, so a missing store can never pass for an empty library.
std::int64_t screenshots(AppModel& model) {
    const auto store = model.store();
    return store ? store->stats().count : -1;
}

// What the model writes to standard error while it lives in the scope.
class StandardError {
public:
    // Swaps std::cerr's buffer for the string stream's and keeps the old one for the destructor to
    // put back, so the capture lasts exactly as long as the object.
    StandardError() : previous_(std::cerr.rdbuf(captured_.rdbuf())) {}
    ~StandardError() { std::cerr.rdbuf(previous_); }
    std::string text() const { return captured_.str(); }

private:
    // Declared before previous_, so it is constructed before the constructor's initializer takes
    // its buffer.
    std::ostringstream captured_;
    std::streambuf* previous_;
};

// Keeps the text up to and including the first newline. Without one, find gives npos, npos + 1
// wraps to 0, and the result is empty.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

TEST(DemoModel, FillsTheDemoLibraryWithTheSampleHistory) {
    ModelFixture fixture;
    AppModel& model = fixture.start({QStringLiteral("--demo")});
    EXPECT_EQ(screenshots(model), 16);
    EXPECT_EQ(model.status(), QStringLiteral("Exploring sample history"));
    EXPECT_FALSE(model.errorMessage());
    // Read from the pictures, four of which are drawn and read.
    EXPECT_EQ(fixture.recognizer->calls(), 4);
}

TEST(DemoModel, LeavesTheLibraryEmptyForTheFirstRunScreens) {
    ModelFixture fixture;
    AppModel& model = fixture.start({QStringLiteral("--demo"), QStringLiteral("--snapshot-first-run"), QStringLiteral("permission")});
    EXPECT_EQ(screenshots(model), 0);
    EXPECT_EQ(model.status(), AppModel::idleStatus());
}

TEST(DemoModel, OutsideDemoModeSeedsNothing) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    EXPECT_EQ(screenshots(model), 0);
}

TEST(DemoModel, AFailingSampleStopsSeedingWithTheErrorAndKeepsTheStatus) {
    ModelFixture fixture;
    ModelServices services = fixture.services({QStringLiteral("--demo")});
    services.recognizer = std::make_shared<quillory::testing::StubRecognizer>("text", 3);
    // The stub throws on its third call, so seeding stops with the recognizer's message after two
    // samples are saved, and the idle status is left unchanged.
    AppModel model(services);
    fixture.settle(model);
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Could not prepare sample history: The text could not be read."));
    EXPECT_EQ(model.status(), AppModel::idleStatus());
    EXPECT_EQ(screenshots(model), 2);
}

struct Scale {
    const char* name;
    const char* value;
    std::int64_t saved;
    const char* summary;  // the line on standard error up to its time
    const char* status;
};

class DemoModelScale : public ::testing::TestWithParam<Scale> {};

TEST_P(DemoModelScale, GeneratesTheLibraryAndReportsItsSummaryAndStatus) {
    ModelFixture fixture;
    StandardError error;
    AppModel& model =
        fixture.start({QStringLiteral("--demo"), QStringLiteral("--snapshot-scale"), QString::fromLatin1(GetParam().value)});
    EXPECT_EQ(screenshots(model), GetParam().saved);
    // The summary must be followed by " in ", seconds with exactly three decimals, and the newline
    // that firstLine keeps.
    EXPECT_THAT(firstLine(error.text()), MatchesRegex(std::string(GetParam().summary) + " in [0-9]+\\.[0-9]{3} s\n"));
    EXPECT_EQ(model.status(), QString::fromUtf8(GetParam().status));
    EXPECT_FALSE(model.errorMessage());
}

// The value is count:spacing in seconds: "1000:86400" asks for 1000 screenshots a day apart, hence
// 1000 days, while "0" saves none yet still reports one day.
INSTANTIATE_TEST_SUITE_P(
    Values, DemoModelScale,
    ::testing::Values(Scale{"thousandOneADay", "1000:86400", 1000, "scale: seeded 1000 over 1000 days",
                            "Exploring a 1,000 screenshot library"},
                      Scale{"none", "0", 0, "scale: seeded 0 over 1 days", "Exploring a 0 screenshot library"}),
    ::testing::PrintToStringParamName());

// The status writes its count as the windows write theirs: in the locale the environment asks
// numbers in, whatever the process's own default.
TEST(DemoModel, TheScaleStatusWritesItsCountAsTheWindowsDo) {
    // German numeric formatting groups thousands with a dot, so 1000 must appear as "1.000" rather
    // than "1,000".
    quillory::testing::ScopedEnvironment numbers("LC_NUMERIC", "de_DE.UTF-8");
    ModelFixture fixture;
    StandardError error;
    AppModel& model = fixture.start({QStringLiteral("--demo"), QStringLiteral("--snapshot-scale"), QStringLiteral("1000:86400")});
    EXPECT_EQ(model.status(), QStringLiteral("Exploring a 1.000 screenshot library"));
}

// A library that would not fit in the temporary folder is refused before anything is saved.
TEST(DemoModel, AScaleThatCannotFitIsRefusedWithWhatItNeeds) {
    ModelFixture fixture;
    StandardError error;
    // The error writes the count with comma grouping, and the store stays at zero.
    AppModel& model = fixture.start({QStringLiteral("--demo"), QStringLiteral("--snapshot-scale"), QStringLiteral("4000000000000000000")});
    ASSERT_TRUE(model.errorMessage());
    EXPECT_THAT(model.errorMessage()->toStdString(),
                MatchesRegex("Could not prepare the large library: 4,000,000,000,000,000,000 screenshots need about .* "
                             "free\\. Ask for fewer screenshots, or free some room there\\."));
    EXPECT_EQ(screenshots(model), 0);
    EXPECT_EQ(model.status(), AppModel::idleStatus());
}

// Global so that the capture-less hook lambda below can count down on it.
int savesUntilFull = 0;

TEST(DemoModel, AFailingSaveStopsTheScaleLibraryWithoutSummaryOrStatus) {
    ModelFixture fixture;
    StandardError error;
    savesUntilFull = 7;
    // Starting from 7, the counter reaches zero on the seventh marker write, so six saves complete
    // before the throw.
    SaveSteps::setHook([](SaveSteps::Step step) {
        if (step == SaveSteps::Step::markerWritten && --savesUntilFull == 0) throw std::runtime_error("The disk is full.");
    });
    AppModel& model = fixture.start({QStringLiteral("--demo"), QStringLiteral("--snapshot-scale"), QStringLiteral("50")});
    SaveSteps::setHook(nullptr);
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Could not prepare the large library: The disk is full."));
    EXPECT_EQ(screenshots(model), 6);
    // A failed scale library writes no summary line at all.
    EXPECT_EQ(error.text().find("scale: seeded"), std::string::npos);
    EXPECT_EQ(model.status(), AppModel::idleStatus());
}

}  // namespace
