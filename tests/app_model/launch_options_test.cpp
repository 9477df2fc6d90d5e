// The launch options: the strict number reader and each option's reader.
#include "app/model/number_text.h"
#include "app/model/snapshot.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillory {
namespace {

// The whole text must be one finite decimal number. An exponent is accepted, but surrounding
// spaces, suffixes, nan and inf spellings, hex, a decimal comma and overflow are refused: 1e999
// would be infinite.
TEST(NumberText, ReadsOnlyAWholeFiniteDecimalNumber) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"2", 2},         {"+2.5", 2.5},   {"-0.75", -0.75}, {".5", 0.5},       {"1e3", 1000},
        {"", {}},         {"+", {}},       {"-", {}},        {"+-2", {}},       {"++2", {}},
        {" 2", {}},       {"2 ", {}},      {"2s", {}},       {"nan", {}},       {"inf", {}},
        {"-inf", {}},     {"infinity", {}}, {"1e999", {}},   {"0x10", {}},      {"1,5", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(NumberText::number(text), expected) << '"' << text << '"';
}

// Only whole numbers are read: no fraction or exponent, leading zeros allowed. 9223372036854775807
// is the largest int64, so the next number up is refused instead of wrapping.
TEST(NumberText, ReadsWholeNumbersWithinSixtyFourBits) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2", 2}, {"+2", 2}, {"-14", -14}, {"007", 7}, {"2.5", {}}, {"2e1", {}}, {"", {}}, {"+", {}}, {" 1", {}},
        {"9223372036854775807", 9223372036854775807}, {"9223372036854775808", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(NumberText::integer(text), expected) << '"' << text << '"';
}

// The program path is prepended as argv[0], so the readers see a command line shaped like a real
// one.
QStringList line(QStringList options) { return QStringList{"/usr/bin/quillory"} + options; }

TEST(Snapshot, AnOptionsValueIsTheArgumentAfterItsFirstOccurrence) {
    EXPECT_EQ(Snapshot::value("--snapshot-query", line({"--demo", "--snapshot-query", "invoice", "--snapshot-query", "x"})),
              "invoice");
    // The next argument is taken as the value even when it looks like an option. An option at the
    // very end has no value, and only the exact name matches.
    EXPECT_EQ(Snapshot::value("--snapshot-query", line({"--snapshot-query", "--demo"})), "--demo");
    EXPECT_EQ(Snapshot::value("--snapshot-query", line({"--demo", "--snapshot-query"})), std::nullopt);
    EXPECT_EQ(Snapshot::value("--snapshot-query", line({"--snapshot-querys", "x"})), std::nullopt);
    EXPECT_TRUE(Snapshot::flag("--demo", line({"--snapshot", "a.png", "--demo"})));
    // A flag matches only its exact spelling; "--demo=1" is a different argument.
    EXPECT_FALSE(Snapshot::flag("--demo", line({"--demo=1"})));
}

// The scale option reads as number:spacing. Only a positive finite spacing replaces the default
// 30: missing, 0, -4 and nan all keep it. ":5" is expected to give scale 5, "+12::60" to give 12
// and 60, and "lots:60" keeps spacing 60 with no scale.
TEST(Snapshot, ScaleAndItsSpacing) {
    struct Case {
        QStringList options;
        std::optional<std::int64_t> scale;
        double spacing;
    };
    const Case cases[] = {
        {{}, std::nullopt, 30},
        {{"--snapshot-scale", "5000"}, 5000, 30},
        {{"--snapshot-scale", "5000:0"}, 5000, 30},
        {{"--snapshot-scale", "5000:2.5"}, 5000, 2.5},
        {{"--snapshot-scale", "5000:-4"}, 5000, 30},
        {{"--snapshot-scale", ":5"}, 5, 30},
        {{"--snapshot-scale", "+12::60"}, 12, 60},
        {{"--snapshot-scale", "lots:60"}, std::nullopt, 60},
        {{"--snapshot-scale", "5000:nan"}, 5000, 30},
        {{"--snapshot-scale"}, std::nullopt, 30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Snapshot::scale(line(c.options)), c.scale) << c.options.join(' ').toStdString();
        EXPECT_EQ(Snapshot::scaleInterval(line(c.options)), c.spacing) << c.options.join(' ').toStdString();
    }
}

TEST(Snapshot, DayShiftShownWordsAppearanceZoomAndHold) {
    // The day shift is a signed whole number. Fractions, empty text and a missing option all give
    // nothing.
    EXPECT_EQ(Snapshot::dayShift(line({"--snapshot-day", "2"})), 2);
    EXPECT_EQ(Snapshot::dayShift(line({"--snapshot-day", "+2"})), 2);
    EXPECT_EQ(Snapshot::dayShift(line({"--snapshot-day", "-3"})), -3);
    EXPECT_EQ(Snapshot::dayShift(line({"--snapshot-day", "2.5"})), std::nullopt);
    EXPECT_EQ(Snapshot::dayShift(line({"--snapshot-day", ""})), std::nullopt);
    EXPECT_EQ(Snapshot::dayShift(line({})), std::nullopt);

    // The list is split on commas and empty items are dropped. Spaces and letter case stay as
    // typed.
    EXPECT_EQ(Snapshot::shown(line({"--snapshot-show", "timeline,,text"})), (QStringList{"timeline", "text"}));
    EXPECT_EQ(Snapshot::shown(line({"--snapshot-show", " Text ,enlarged"})), (QStringList{" Text ", "enlarged"}));
    EXPECT_TRUE(Snapshot::shown(line({})).isEmpty());

    EXPECT_EQ(Snapshot::appearance(line({"--snapshot-appearance", "dark"})), Snapshot::Appearance::dark);
    EXPECT_EQ(Snapshot::appearance(line({"--snapshot-appearance", "light"})), Snapshot::Appearance::light);
    // Only the exact lowercase words are recognised.
    EXPECT_EQ(Snapshot::appearance(line({"--snapshot-appearance", "Dark"})), std::nullopt);

    EXPECT_EQ(Snapshot::timelineZoom(line({"--snapshot-zoom", "2.5"})), 2.5);
    EXPECT_EQ(Snapshot::timelineZoom(line({"--snapshot-zoom", "2.5x"})), std::nullopt);
    EXPECT_EQ(Snapshot::timelineZoom(line({"--snapshot-zoom"})), std::nullopt);

    // The hold is clamped to 0–30 seconds, so -3 gives 0 and 99 gives 30. A missing, unreadable or
    // nan value falls back to 1.5.
    const std::pair<QStringList, double> holds[] = {
        {{}, 1.5}, {{"--snapshot-hold", "-3"}, 0}, {{"--snapshot-hold", "99"}, 30}, {{"--snapshot-hold", "abc"}, 1.5},
        {{"--snapshot-hold", "nan"}, 1.5}, {{"--snapshot-hold", "4"}, 4},
    };
    for (const auto& [options, seconds] : holds) EXPECT_EQ(Snapshot::hold(line(options)), seconds);
}

}  // namespace
}  // namespace quillory
