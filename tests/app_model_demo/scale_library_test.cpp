/*
 * Tests ScaleLibrary in three parts. layout splits a count into screenshots per day and a number
 * of days. Generator is a repeatable stream of Memory records that fills days up to a given time.
 * seed checks room, processes one picture and saves every generated record through a HistoryStore,
 * each with its own copy of that picture's bytes. A fixed random seed and time make the output
 * repeatable, so saved records are compared against a fresh Generator run with the same arguments.
 * Failure paths are checked for what they leave in the store: a picture that cannot be processed,
 * too little room, a save step made to throw through the static SaveSteps hook, and a stop
 * request.
 */
#include "app/model/scale_library.h"

#include "app_model_demo/sample_support.h"
#include "core/store/save_steps.h"
#include "support/scratch.h"
#include "support/case_label.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <sstream>

using namespace quillory;
using quillory::testing::StubRecognizer;
using quillory::testing::TempFolder;
using quillory::testing::utc;

namespace {

using quillory::testing::PrintTo;

// Shared by generated and seed so that both make the same choices of application, title and text.
constexpr std::uint64_t randomSeed = 20240614;
const double now = utc(2024, 6, 14, 10, 0);  // noon in Berlin

struct Planned {
    const char* name;
    std::int64_t count;
    double interval;
    std::int64_t perDay;
    std::int64_t days;
};

class ScaleLayout : public ::testing::TestWithParam<Planned> {};

TEST_P(ScaleLayout, SpreadsTheCountOverWholeDays) {
    const auto layout = ScaleLibrary::layout(GetParam().count, GetParam().interval);
    EXPECT_EQ(layout.perDay, GetParam().perDay);
    EXPECT_EQ(layout.days, GetParam().days);
}

// A day at 30 s holds 86400 / 30 = 2880. At 60 s it holds 1440, so 10000 needs 7 days (6 × 1440 =
// 8640, leaving 1360). Spacing over a day gives one per day, and zero, negative or NaN spacing
// falls back to 2880. A tiny spacing is capped at 2^62 per day. A million at 30 s needs 1,000,000
// / 2880 ≈ 347.2, rounded up to 348 days.
INSTANTIATE_TEST_SUITE_P(
    Counts, ScaleLayout,
    ::testing::Values(Planned{"thousand", 1000, 30, 2880, 1}, Planned{"tenThousandAMinuteApart", 10000, 60, 1440, 7},
                      Planned{"fiveOneADay", 5, 100000, 1, 5}, Planned{"none", 0, 30, 2880, 1},
                      Planned{"negative", -4, 30, 2880, 1}, Planned{"oneFullDay", 2880, 30, 2880, 1},
                      Planned{"oneMoreThanADay", 2881, 30, 2880, 2}, Planned{"spacingZero", 3, 0, 2880, 1},
                      Planned{"spacingNegative", 3, -5, 2880, 1},
                      Planned{"spacingNotANumber", 3, std::numeric_limits<double>::quiet_NaN(), 2880, 1},
                      Planned{"spacingTooSmallToCount", 3, 7e-300, std::int64_t{1} << 62, 1},
                      Planned{"millionHalfAMinuteApart", 1'000'000, 30, 2880, 348}),
    ::testing::PrintToStringParamName());

// Drains the generator until next returns empty; 40'000 is the byte size every record carries, as
// checked below.
std::vector<Memory> generated(std::int64_t count, double interval, std::uint64_t seed = randomSeed,
                              double at = now) {
    ScaleLibrary::Generator generator(count, interval, at, seed, 40'000);
    std::vector<Memory> all;
    while (auto memory = generator.next()) all.push_back(std::move(*memory));
    return all;
}

struct Generated {
    const char* name;
    std::int64_t count;
    double interval;
    // Screenshots on each day, oldest day first.
    std::vector<std::int64_t> perDay;
};

class ScaleGenerator : public ::testing::TestWithParam<Generated> {};

TEST_P(ScaleGenerator, FillsTheDaysUpToTodayFromTheirStart) {
    const Generated& expected = GetParam();
    const auto memories = generated(expected.count, expected.interval);
    std::int64_t total = 0;
    for (auto n : expected.perDay) total += n;
    ASSERT_EQ(static_cast<std::int64_t>(memories.size()), total);

    const Calendar calendar;
    std::size_t at = 0;
    for (std::size_t d = 0; d < expected.perDay.size(); ++d) {
        // The last entry of perDay is today, and the first lies perDay.size() - 1 days earlier.
        const auto offset = static_cast<int>(expected.perDay.size() - 1 - d);
        const double dayStart = calendar.startOf(Calendar::addDays(calendar.date(now), -offset));
        for (std::int64_t slot = 0; slot < expected.perDay[d]; ++slot, ++at) {
            // Each day starts at its calendar start and steps by the spacing; for example, today's
            // 1360 slots at 60 s run from dayStart to dayStart + 81540.
            ASSERT_DOUBLE_EQ(memories[at].timestamp, dayStart + expected.interval * static_cast<double>(slot))
                << "day " << d << " slot " << slot;
        }
    }
    std::set<std::string> ids;
    for (const Memory& m : memories) {
        ids.insert(m.id);
        EXPECT_EQ(m.filename, m.id + ".jpg");
        EXPECT_EQ(m.bytes, 40'000);
    }
    // A repeated id would collapse in the set and make it smaller than the list.
    EXPECT_EQ(ids.size(), memories.size());
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ScaleGenerator,
    ::testing::Values(Generated{"thousand", 1000, 30, {1000}},
                      Generated{"tenThousandAMinuteApart", 10000, 60, {1440, 1440, 1440, 1440, 1440, 1440, 1360}},
                      Generated{"fiveOneADay", 5, 100000, {1, 1, 1, 1, 1}}, Generated{"none", 0, 30, {}}),
    ::testing::PrintToStringParamName());

// Consecutive screenshots of one application and title.
struct Run {
    std::string app;
    std::string title;
    std::size_t length;
};

// Starts a new run whenever the application or title changes from the previous record, so the run
// lengths sum to the input's size.
std::vector<Run> runs(const std::vector<Memory>& memories) {
    std::vector<Run> found;
    for (const Memory& m : memories) {
        if (found.empty() || found.back().app != m.appName || found.back().title != m.title) {
            found.push_back({m.appName, m.title, 0});
        }
        ++found.back().length;
    }
    return found;
}

TEST(ScaleLibrary, MakesRunsOfOneApplicationAndCleanTitleWithWordsOfTheVocabulary) {
    const auto memories = generated(600, 30);
    ASSERT_EQ(memories.size(), 600u);

    std::set<std::string> apps;
    for (const Memory& m : memories) {
        SCOPED_TRACE(m.title);
        apps.insert(m.appName);
        // Every application name must come from ScaleLibrary::apps, and its bundle ID must be that
        // entry's.
        const auto app = std::find_if(ScaleLibrary::apps().begin(), ScaleLibrary::apps().end(),
                                      [&](const auto& a) { return a.name == m.appName; });
        ASSERT_NE(app, ScaleLibrary::apps().end());
        EXPECT_EQ(m.bundleID, app->bundleID);
        // The application's name appended to the title is cleaned away.
        EXPECT_THAT(ScaleLibrary::titles(), ::testing::Contains(m.title));
        EXPECT_TRUE(m.link.empty());
        std::istringstream words(m.text);
        int count = 0;
        // Counts whitespace-separated words, each of which must be in the vocabulary.
        for (std::string word; words >> word; ++count) {
            EXPECT_THAT(ScaleLibrary::vocabulary(), ::testing::Contains(word));
        }
        EXPECT_EQ(count, ScaleLibrary::wordsPerText);
    }
    EXPECT_GT(apps.size(), 1u);

    // Two runs may happen to pick the same application and title and read as one.
    const auto found = runs(memories);
    for (std::size_t i = 0; i + 1 < found.size(); ++i) {
        EXPECT_GE(found[i].length, static_cast<std::size_t>(ScaleLibrary::shortestRun)) << "run " << i;
        EXPECT_LE(found[i].length, 2u * ScaleLibrary::longestRun) << "run " << i;
    }
}

// With one screenshot a day, a run of at least five carries the first five days alike.
TEST(ScaleLibrary, RunsCarryOverFromOneDayToTheNext) {
    // At 100000 s apart, five screenshots land one per day on five days, and every seed must keep
    // them in one run.
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const auto found = runs(generated(5, 100000, seed));
        ASSERT_EQ(found.size(), 1u) << "seed " << seed;
        EXPECT_EQ(found.front().length, 5u);
    }
}

// A million screenshots a day apart would reach back before the calendar's first year; those
// days are passed over, since the store refuses their times.
TEST(ScaleLibrary, PassesOverDaysBeforeTheCalendarsFirstYear) {
    // Three and a half days past the earliest instant is 4 January of year one. Ten days back from
    // there would reach six days before the calendar starts, so at most the four January days can
    // be kept.
    const double fourthOfJanuaryOfYearOne = Calendar::earliest + 3.5 * 86'400;
    const auto memories = generated(10, 86'400, randomSeed, fourthOfJanuaryOfYearOne);
    ASSERT_FALSE(memories.empty());
    EXPECT_LT(memories.size(), 5u);
    for (const Memory& m : memories) EXPECT_TRUE(Calendar::holds(m.timestamp)) << m.timestamp;
    EXPECT_EQ(Calendar().date(memories.back().timestamp), (CivilDate{1, 1, 4}));
}

// The library seen from the store: oldest first.
std::vector<Memory> oldestFirst(HistoryStore& store) {
    // Reversing turns the store's newest-first list into the generator's order.
    auto all = store.fetch("", std::nullopt, std::nullopt, 86400, true);
    std::reverse(all.begin(), all.end());
    return all;
}

TEST(ScaleLibrary, SavesEveryScreenshotWithItsOwnFileOfTheOnePicture) {
    TempFolder folder;
    HistoryStore store(folder.path());
    ImageProcessor processor(std::make_shared<StubRecognizer>("the picture's own text is not used"));
    // At 600 s a day holds 144, so 300 screenshots take 3 days (144 + 144 + 12).
    const auto summary = ScaleLibrary::seed(store, processor, 300, 600, now, randomSeed);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->saved, 300);
    EXPECT_EQ(summary->days, 3);

    const auto saved = oldestFirst(store);
    ASSERT_EQ(saved.size(), 300u);
    const auto expected = generated(300, 600);
    const auto picture = quillory::testing::fileBytes(store.images() / saved.front().filename);
    ASSERT_GT(picture.size(), 2u);
    // 0xff 0xd8 is the JPEG start-of-image marker.
    EXPECT_EQ(picture[0], 0xff);
    EXPECT_EQ(picture[1], 0xd8);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        // The same choices as the generator makes alone, in the same order.
        EXPECT_EQ(saved[i].timestamp, expected[i].timestamp);
        EXPECT_EQ(saved[i].appName, expected[i].appName);
        EXPECT_EQ(saved[i].title, expected[i].title);
        EXPECT_EQ(saved[i].text, expected[i].text);
        // Every record reports the one picture's size, and every file holds identical bytes.
        EXPECT_EQ(saved[i].bytes, static_cast<std::int64_t>(picture.size()));
        EXPECT_EQ(quillory::testing::fileBytes(store.images() / saved[i].filename), picture);
    }
}

TEST(ScaleLibrary, APictureThatCannotBeProcessedSavesNothing) {
    TempFolder folder;
    HistoryStore store(folder.path());
    // The recognizer fails on its first call, so processing the single picture fails and seed
    // returns empty before any save.
    ImageProcessor processor(std::make_shared<StubRecognizer>("unused", 1));
    EXPECT_FALSE(ScaleLibrary::seed(store, processor, 50, 30, now, randomSeed));
    EXPECT_EQ(store.stats().count, 0);
}

// Room is checked before anything is saved: a library that would fill its file system is
// refused with what it needs and what is free, and one that fits is made.
TEST(ScaleLibrary, RefusesALibraryThatWouldNotFitBeforeSavingAnything) {
    struct Case {
        const char* name;
        std::int64_t count;
        std::int64_t spare;  // free room beyond what the screenshots need
        bool fits;
    };
    for (const Case& c : {Case{"exactlyEnough", 40, 0, true}, Case{"oneByteShort", 40, -1, false},
                          Case{"plenty", 40, 1'000'000'000, true}, Case{"none", 0, 0, true}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The store sits in a subfolder, and the refusal names the temporary folder above it.
        HistoryStore store(folder.path() / "QuilloryDemo-1");
        ImageProcessor processor(std::make_shared<StubRecognizer>("unused"));
        // The picture's size, as a library of one tells it.
        TempFolder probeFolder;
        HistoryStore probe(probeFolder.path());
        // A library of one saves the same picture that every larger one copies, so its size is the
        // per-screenshot picture size.
        ASSERT_TRUE(ScaleLibrary::seed(probe, processor, 1, 30, now, randomSeed));
        const std::int64_t pictureBytes = oldestFirst(probe).front().bytes;
        const std::int64_t needed = ScaleLibrary::bytesNeeded(c.count, pictureBytes);
        EXPECT_EQ(needed, c.count * (pictureBytes + ScaleLibrary::bytesBesidePicture));

        const auto seed = [&] {
            // The last argument stands in for the free room, so whether the library fits depends
            // only on spare: -1 is one byte short, and a count of 0 needs nothing.
            return ScaleLibrary::seed(store, processor, c.count, 30, now, randomSeed, {}, Calendar(), needed + c.spare);
        };
        if (c.fits) {
            ASSERT_TRUE(seed());
            EXPECT_EQ(store.stats().count, c.count);
            continue;
        }
        try {
            seed();
            ADD_FAILURE() << "seeded a library that does not fit";
        } catch (const ScaleLibrary::NoRoom& error) {
            EXPECT_THAT(error.what(), ::testing::StartsWith("40 screenshots need about "));
            EXPECT_THAT(error.what(), ::testing::HasSubstr(", and " + folder.path().string() + " has "));
            EXPECT_THAT(error.what(), ::testing::EndsWith(" free. Ask for fewer screenshots, or free some room there."));
        }
        // A refusal leaves neither records nor image files behind.
        EXPECT_EQ(store.stats().count, 0);
        EXPECT_EQ(quillory::testing::filesIn(store.images()), 0u);
    }
}

// Without a stand-in the free room is the file system's own; a count no disk holds (its need
// past what a 64-bit count of bytes can say) is refused at once.
TEST(ScaleLibrary, ACountNoDiskHoldsIsRefusedAtOnce) {
    TempFolder folder;
    HistoryStore store(folder.path());
    ImageProcessor processor(std::make_shared<StubRecognizer>("unused"));
    // Half of the int64 maximum times 60'000 bytes overflows, so bytesNeeded saturates at the
    // maximum, and seed, using the file system's real room, throws NoRoom.
    const std::int64_t count = std::numeric_limits<std::int64_t>::max() / 2;
    EXPECT_EQ(ScaleLibrary::bytesNeeded(count, 60'000), std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(ScaleLibrary::seed(store, processor, count, 30, now, randomSeed), ScaleLibrary::NoRoom);
    EXPECT_EQ(store.stats().count, 0);
}

int scaleSavesBeforeFailure = 0;

TEST(ScaleLibrary, AFailingSaveStopsSeedingKeepingWhatWasSaved) {
    TempFolder folder;
    HistoryStore store(folder.path());
    ImageProcessor processor(std::make_shared<StubRecognizer>("unused"));
    // The fourth marker write throws, so three screenshots stay saved along with their files.
    scaleSavesBeforeFailure = 4;
    SaveSteps::setHook([](SaveSteps::Step step) {
        if (step == SaveSteps::Step::markerWritten && --scaleSavesBeforeFailure == 0) {
            throw std::runtime_error("The disk is full.");
        }
    });
    EXPECT_THROW(
        {
            try {
                ScaleLibrary::seed(store, processor, 50, 30, now, randomSeed);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "The disk is full.");
                throw;
            }
        },
        std::runtime_error);
    SaveSteps::setHook(nullptr);
    EXPECT_EQ(store.stats().count, 3);
    EXPECT_EQ(quillory::testing::filesIn(store.images()), 3u);
}

TEST(ScaleLibrary, AStopRequestEndsSeedingBetweenScreenshots) {
    TempFolder folder;
    HistoryStore store(folder.path());
    ImageProcessor processor(std::make_shared<StubRecognizer>("unused"));
    std::stop_source stop;
    // The stop is requested before seeding begins, so seed returns a summary of zero saved rather
    // than an error.
    stop.request_stop();
    const auto summary = ScaleLibrary::seed(store, processor, 50, 30, now, randomSeed, stop.get_token());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->saved, 0);
    EXPECT_EQ(store.stats().count, 0);
}

}  // namespace
