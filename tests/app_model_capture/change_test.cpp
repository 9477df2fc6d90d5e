// The change test: which screens are kept in each mode, the refresh of an unchanged screen,
// the flicker memory, and when the last text is reused instead of read again.
#include "capture_support.h"

#include <map>

namespace quillory {
namespace {

using testing::CaptureFixture;

struct Step {
    int cells;         // white cells on screen
    bool kept;         // the screenshot is saved
    bool read = true;  // when kept: its text is read anew (else the last text is reused)
};

struct Case {
    const char* name;
    std::map<QString, QVariant> settings;
    std::vector<Step> steps;  // one capture a minute
};

TEST(CaptureChange, EachModeKeepsTheScreensItCountsAsChanged) {
    const std::vector<Case> cases = {
        {"any cell: the first screen, then only a moved cell or the refresh",
         {{"changeMode", "any"}},
         {{0, true}, {0, false}, {1, true}, {1, false}, {1, false}, {1, false}, {1, false},
          // five minutes after the last kept one: kept with its text, which is not read again
          {1, true, false}}},
        {"obvious: 61 moved cells and more",
         {{"changeMode", "obvious"}},
         {{0, true}, {60, false}, {61, true}, {70, false}, {70, false}, {70, false}, {70, false},
          // kept by the refresh while cells moved: read anew
          {70, true, true}}},
        {"flicker: a cell that keeps changing is learnt after three sightings",
         {{"changeMode", "flicker"}},
         {{0, true}, {1, true}, {0, true}, {1, false}, {0, false}, {2, true}}},
        {"an unknown mode judges as any", {{"changeMode", "sometimes"}}, {{0, true}, {0, false}, {1, true}}},
        {"without skipping every screen is kept and read",
         {{"skipsUnchangedScreens", false}},
         {{0, true}, {0, true}, {0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFixture capture;
        capture.fixture.settings->values["interval"] = 60;
        capture.fixture.settings->values["unchangedRefreshMinutes"] = 5;
        for (const auto& [key, value] : c.settings) capture.fixture.settings->values[key] = value;
        capture.showEditor();
        AppModel& model = capture.start();

        std::size_t kept = 0;
        int reads = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("capture " + std::to_string(i));
            capture.paint(step.cells);
            if (i == 0) {
                model.toggleRecording();
                capture.fixture.settle();
            } else {
                capture.fixture.advance(60);
            }
            const auto rows = capture.rows();
            if (step.kept) {
                ++kept;
                if (step.read) ++reads;
                ASSERT_EQ(rows.size(), kept);
                EXPECT_EQ(rows.front().text, "text " + std::to_string(reads));
                EXPECT_TRUE(model.status().startsWith("Saved at ")) << model.status().toStdString();
            } else {
                ASSERT_EQ(rows.size(), kept);
                EXPECT_EQ(model.status(), "Skipped an unchanged screen");
            }
            EXPECT_EQ(capture.recognizer->calls(), reads);
        }
    }
}

TEST(CaptureChange, TheLastKeptScreenOutlivesAStopButTheFlickerMemoryDoesNot) {
    CaptureFixture capture;
    capture.fixture.settings->values["interval"] = 60;
    capture.showEditor();
    AppModel& model = capture.start();
    // Learn cell 0 as flickering.
    for (const int cells : {0, 1, 0, 1}) {
        capture.paint(cells);
        if (!model.isRecording()) {
            model.toggleRecording();
            capture.fixture.settle();
        } else {
            capture.fixture.advance(60);
        }
    }
    ASSERT_EQ(model.status(), "Skipped an unchanged screen");
    ASSERT_EQ(capture.rows().size(), 3u);

    model.stop();
    capture.paint(0);
    model.toggleRecording();
    capture.fixture.settle();
    EXPECT_EQ(model.status(), "Skipped an unchanged screen") << "compared with the last kept screen";
    capture.paint(1);
    capture.fixture.advance(60);
    EXPECT_TRUE(model.status().startsWith("Saved at ")) << "the flickering cell is new again";
    EXPECT_EQ(capture.rows().size(), 4u);
}

}  // namespace
}  // namespace quillory
