/*
 * Checks the sample history that DemoLibrary::seed writes into a fresh HistoryStore: sixteen
 * screenshots placed by day offset and local clock time, each with its template's window details,
 * the recognizer's text and its own JPEG file. Parameterized suites check placement on days the
 * clocks change, that the first recognition or save failure ends seeding while earlier saves stay
 * whole, and that a default ImageProcessor reads a word back from each template's picture. The
 * helpers clock and byTime turn stored timestamps into local clock strings and a time-keyed map,
 * which each test searches against its table of expected values.
 */
#include "app/model/demo_library.h"

#include "app/model/fixture_image.h"
#include "app_model_demo/sample_support.h"
#include "core/retrieval/ask_context.h"
#include "core/store/save_steps.h"
#include "support/scratch.h"
#include "support/view_harness.h"
#include "support/case_label.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

using namespace quillory;
using quillory::testing::StubRecognizer;
using quillory::testing::TempFolder;
using quillory::testing::utc;
using ::testing::HasSubstr;

namespace {

using quillory::testing::PrintTo;

// Formats a timestamp as local wall time through Calendar, cutting seconds to a whole number, so
// 09:37:40.9 prints as 09:37:40 and still matches the clock strings of the tables below.
std::string clock(double t) {
    const WallTime w = Calendar().wallTime(t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", w.hour, w.minute, static_cast<int>(w.second));
    return text;
}

// Fetches with an empty query and no date bounds, keyed by timestamp; the limit of 100 is well
// above the sixteen expected, and emplace keeps the first of two memories with the same timestamp.
std::map<double, Memory> byTime(HistoryStore& store) {
    std::map<double, Memory> found;
    for (Memory& m : store.fetch("", std::nullopt, std::nullopt, 100, true)) found.emplace(m.timestamp, std::move(m));
    return found;
}

// One expected screenshot: days from today's date, with 0 for today and negatives for earlier
// days, its local clock time, and an index into DemoLibrary::templates().
struct Placed {
    int dayOffset;
    const char* clock;
    std::size_t templateIndex;
};

// The sample history as a new user sees it: nine screenshots today, four yesterday, two the
// day before, one four days ago, the four windows in turn.
const Placed library[] = {
    {0, "09:00:00", 0},  {0, "09:37:40", 1},  {0, "10:15:20", 2},  {0, "10:53:00", 3},
    {0, "11:30:40", 0},  {0, "12:08:20", 1},  {0, "12:46:00", 2},  {0, "13:23:40", 3},
    {0, "14:01:20", 0},  {-1, "09:00:00", 1}, {-1, "09:37:40", 2}, {-1, "10:15:20", 3},
    {-1, "10:53:00", 0}, {-2, "09:00:00", 1}, {-2, "09:37:40", 2}, {-4, "09:00:00", 3},
};

TEST(DemoLibrary, SavesSixteenScreenshotsAtTheirTimesWithTheirWindowsAndReadText) {
    TempFolder folder;
    HistoryStore store(folder.path());
    ImageProcessor processor(std::make_shared<StubRecognizer>("read from the picture"));
    const Calendar calendar;
    // 08:00 in Berlin: every screenshot of today lies later than now.
    const double now = utc(2024, 6, 14, 6, 0);
    // With the fixed now, a failure here pins the placement and contents of the whole sample
    // history at once.
    DemoLibrary::seed(store, processor, now);

    const auto saved = byTime(store);
    ASSERT_EQ(saved.size(), std::size(library));
    for (std::size_t k = 0; k < std::size(library); ++k) {
        SCOPED_TRACE("screenshot " + std::to_string(k));
        const Placed& expected = library[k];
        // Each expected screenshot is found by its day's start and its clock string rather than by
        // position, so the test does not depend on the order the map gives.
        const double day = calendar.startOf(Calendar::addDays(calendar.date(now), expected.dayOffset));
        auto found = std::find_if(saved.begin(), saved.end(), [&](const auto& entry) {
            return calendar.startOfDay(entry.first) == day && clock(entry.first) == expected.clock;
        });
        ASSERT_NE(found, saved.end());
        const Memory& m = found->second;
        const DemoLibrary::Template& window = DemoLibrary::templates()[expected.templateIndex];
        EXPECT_EQ(m.appName, window.app.toStdString());
        EXPECT_EQ(m.bundleID, window.bundleID.toStdString());
        EXPECT_EQ(m.title, window.title.toStdString());
        // Only template 1 carries a link; every other window must store an empty one.
        EXPECT_EQ(m.link, expected.templateIndex == 1 ? "https://example.com/research/visual-memory" : "");
        EXPECT_EQ(m.text, "read from the picture");
        // The id has to parse as a UUID, and the file name is derived from it, so two screenshots
        // never share a picture.
        EXPECT_FALSE(QUuid::fromString(QString::fromStdString(m.id)).isNull());
        EXPECT_EQ(m.filename, m.id + ".jpg");
        const auto file = quillory::testing::fileBytes(store.images() / m.filename);
        EXPECT_EQ(m.bytes, static_cast<std::int64_t>(file.size()));
        ASSERT_GE(file.size(), 2u);
        // 0xff 0xd8 is the JPEG start-of-image marker, and the stored byte count must equal the
        // file's real size.
        EXPECT_EQ(file[0], 0xff);
        EXPECT_EQ(file[1], 0xd8);
        if (expected.dayOffset == 0) {
            EXPECT_GT(m.timestamp, now);
        }
    }
    // An empty Pending folder shows that no save was left half done.
    EXPECT_EQ(quillory::testing::filesIn(folder.path() / "Pending"), 0u);
}

// Screenshots lie a number of seconds after the start of their day, so on the days the
// clocks change the first one of the day is not at nine.
// The windows are of applications a Linux desktop has, named as their desktop entries are.
TEST(DemoLibrary, ShowsLinuxApplications) {
    // Listed in template order; index 3 names the same application as index 0.
    const std::pair<const char*, const char*> expected[] = {
        {"Notes", "org.gnome.Notes"}, {"Firefox", "firefox"}, {"Builder", "org.gnome.Builder"}, {"Notes", "org.gnome.Notes"}};
    ASSERT_EQ(DemoLibrary::templates().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(DemoLibrary::templates()[i].app.toStdString(), expected[i].first) << i;
        EXPECT_EQ(DemoLibrary::templates()[i].bundleID.toStdString(), expected[i].second) << i;
    }
}

struct ClockChange {
    const char* name;
    double now;
    const char* firstToday;
    const char* firstYesterday;
};

class DemoLibraryClockChange : public ::testing::TestWithParam<ClockChange> {};

// lower_bound on a day's start gives the first screenshot at or after it, which is that day's
// first when the day has any; "none" marks a search that runs past the last screenshot.
TEST_P(DemoLibraryClockChange, PlacesScreenshotsBySecondsFromTheStartOfTheDay) {
    TempFolder folder;
    HistoryStore store(folder.path());
    ImageProcessor processor(std::make_shared<StubRecognizer>("text"));
    DemoLibrary::seed(store, processor, GetParam().now);
    const Calendar calendar;
    const double today = calendar.startOfDay(GetParam().now);
    const auto saved = byTime(store);
    ASSERT_FALSE(saved.empty());
    auto firstOfDay = [&](double dayStart) {
        const auto found = saved.lower_bound(dayStart);
        return found == saved.end() ? std::string("none") : clock(found->first);
    };
    EXPECT_EQ(firstOfDay(today), GetParam().firstToday);
    EXPECT_EQ(firstOfDay(calendar.startOf(Calendar::addDays(calendar.date(today), -1))), GetParam().firstYesterday);
}

// The ordinary day puts the first screenshot at 09:00. On the day the clocks go forward an hour is
// skipped, so the same seconds after local midnight read 10:00. The day before the third case is
// the day the clocks go back, with an hour repeated, so its first reads 08:00.
INSTANTIATE_TEST_SUITE_P(Days, DemoLibraryClockChange,
                         ::testing::Values(ClockChange{"ordinaryDay", utc(2024, 6, 14, 10, 0), "09:00:00", "09:00:00"},
                                           ClockChange{"clocksGoForward", utc(2024, 3, 31, 10, 0), "10:00:00", "09:00:00"},
                                           ClockChange{"dayAfterClocksGoBack", utc(2024, 10, 28, 10, 0), "09:00:00", "08:00:00"}),
                         ::testing::PrintToStringParamName());

// The first failure stops seeding; what was saved before it stays, complete.
int savesBeforeFailure = 0;

// A count of 0 switches off that kind of failure; saved is how many screenshots must remain
// afterwards.
struct Failure {
    const char* name;
    int recognitionFailsAt;  // 0: never
    int saveFailsAt;         // 0: never
    std::size_t saved;
    const char* message;
};

class DemoLibraryFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(DemoLibraryFailure, StopsAtTheFirstFailureKeepingWhatWasSaved) {
    TempFolder folder;
    HistoryStore store(folder.path());
    ImageProcessor processor(std::make_shared<StubRecognizer>("text", GetParam().recognitionFailsAt));
    // The hook counts down at each written marker and throws when it reaches zero. With 6 it
    // throws in the sixth save, leaving five. With 0 the first decrement gives -1 and never
    // reaches zero, so no save fails.
    savesBeforeFailure = GetParam().saveFailsAt;
    SaveSteps::setHook([](SaveSteps::Step step) {
        if (step == SaveSteps::Step::markerWritten && --savesBeforeFailure == 0) {
            throw std::runtime_error("The disk is full.");
        }
    });
    try {
        DemoLibrary::seed(store, processor, utc(2024, 6, 14, 10, 0));
        ADD_FAILURE() << "seeding went on past the failure";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
    // The hook is cleared so that later tests in the same process save normally.
    SaveSteps::setHook(nullptr);
    // The row count and the picture count both match, so the failed screenshot left neither a row
    // nor a file behind.
    EXPECT_EQ(store.stats().count, static_cast<std::int64_t>(GetParam().saved));
    EXPECT_EQ(quillory::testing::filesIn(store.images()), GetParam().saved);
    EXPECT_EQ(quillory::testing::filesIn(folder.path() / "Pending"), 0u);
}

// A recognizer failing at its third read ends seeding after two saves; a failure in the first save
// leaves an empty history.
INSTANTIATE_TEST_SUITE_P(
    Failures, DemoLibraryFailure,
    ::testing::Values(Failure{"readingTheThirdWindow", 3, 0, 2, "The text could not be read."},
                      Failure{"savingTheSixthScreenshot", 0, 6, 5, "The disk is full."},
                      Failure{"savingTheFirstScreenshot", 0, 1, 0, "The disk is full."}),
    ::testing::PrintToStringParamName());

// Text recognition reads each window back from its picture.
struct Legible {
    std::size_t templateIndex;
    const char* word;
};

// Names the parameter by its word in gtest output instead of a byte dump.
void PrintTo(const Legible& c, std::ostream* out) { *out << c.word; }

class DemoLibraryLegible : public ::testing::TestWithParam<Legible> {};

TEST_P(DemoLibraryLegible, RecognitionFindsAWordOfTheWindow) {
    // A default ImageProcessor, unlike the stub recognizers above, so the picture itself has to be
    // legible.
    ImageProcessor processor;
    const auto picture = DemoLibrary::picture(DemoLibrary::templates()[GetParam().templateIndex]);
    const ProcessedImage processed =
        processor.process(FixtureImage::screenImage(picture), DemoLibrary::jpegQuality).get();
    EXPECT_THAT(processed.text, HasSubstr(GetParam().word));
    // For a person to look at: the picture and what was read from it.
    const QString name = quillory::testing::snapshotFolder() + QStringLiteral("/template_%1").arg(GetParam().templateIndex);
    QDir().mkpath(quillory::testing::snapshotFolder());
    picture.save(name + QStringLiteral(".png"));
    QFile read(name + QStringLiteral(".txt"));
    if (read.open(QIODevice::WriteOnly)) read.write(processed.text.c_str());
}

INSTANTIATE_TEST_SUITE_P(Windows, DemoLibraryLegible,
                         ::testing::Values(Legible{0, "remembering"}, Legible{1, "photographic"},
                                           Legible{2, "findMoments"}, Legible{3, "privacy"}),
                         ::testing::PrintToStringParamName());

// The Ask lens's three example questions find evidence in the sample history as recognition
// reads it, so a new user's first question is answered with screenshots.
TEST(DemoLibrary, TheAskExamplesFindEvidenceInTheSampleHistory) {
    TempFolder folder;
    HistoryStore store(folder.path());
    ImageProcessor processor;
    DemoLibrary::seed(store, processor, utc(2026, 3, 5, 17, 0));
    const struct {
        const char* question;
        const char* found;
    } examples[] = {
        {"What was that invoice number?", "INV-2026-0042"},
        {"What did I decide about encryption?", "encryption"},
        {"Which pull request was I reviewing?", "pull request #482"},
    };
    for (const auto& example : examples) {
        SCOPED_TRACE(example.question);
        // Up to 40 candidates per question go into evidence building. The check passes when any
        // evidence item's text holds the expected phrase, and otherwise prints the first item's
        // text.
        const std::vector<Memory> candidates = store.candidates(example.question, std::nullopt, std::nullopt, 40);
        const std::vector<Evidence> evidence = AskContext::evidence(candidates, example.question, 8, 600, 4000, {});
        ASSERT_FALSE(evidence.empty());
        EXPECT_TRUE(std::any_of(evidence.begin(), evidence.end(), [&](const Evidence& item) {
            return item.memory.text.find(example.found) != std::string::npos;
        })) << evidence.front().memory.text;
    }
}

}  // namespace
