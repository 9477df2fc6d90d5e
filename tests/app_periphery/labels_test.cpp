/*
 * Checks the model's static label functions against fixed inputs. Intervals, refresh periods,
 * retention days, change modes and appearance modes are each mapped to display text. The last test
 * checks that every offered interval and retention choice gets a distinct label.
 */
#include "app/model/app_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillory;

TEST(Labels, IntervalsCountWholeSecondsAndThenWholeMinutes) {
    struct Case {
        double seconds;
        const char* label;
        const char* every;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Seconds are floored: 1.9 gives 1 second and 59.99 gives 59 seconds. From 60 on, whole
    // minutes are counted, so 119.5 gives 1 minute and 179.9 gives 2 minutes. Values below one,
    // and NaN, give 0 seconds.
    const Case cases[] = {
        {1, "1 second", "every second"},
        {1.9, "1 second", "every second"},
        {2, "2 seconds", "every 2 seconds"},
        {0.5, "0 seconds", "every 0 seconds"},
        {45, "45 seconds", "every 45 seconds"},
        {59.99, "59 seconds", "every 59 seconds"},
        {60, "1 minute", "every minute"},
        {90, "1 minute", "every minute"},
        {119.5, "1 minute", "every minute"},
        {120, "2 minutes", "every 2 minutes"},
        {150, "2 minutes", "every 2 minutes"},
        {179.9, "2 minutes", "every 2 minutes"},
        {300, "5 minutes", "every 5 minutes"},
        {600, "10 minutes", "every 10 minutes"},
        {nan, "0 seconds", "every 0 seconds"},
        {infinity, "153722867280912930 minutes", "every 153722867280912930 minutes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppModel::intervalLabel(c.seconds), c.label) << c.seconds;
        EXPECT_EQ(AppModel::everyIntervalLabel(c.seconds), c.every) << c.seconds;
    }
}

TEST(Labels, RefreshRetentionChangeAndAppearance) {
    // Minutes are floored and below 60 keep the plural, as in 1 minutes. 60 and 60.9 read 1 hour,
    // yet 90 stays 90 minutes.
    const std::pair<double, const char*> refreshes[] = {
        {5, "5 minutes"}, {1, "1 minutes"}, {15.7, "15 minutes"}, {59.9, "59 minutes"},
        {60, "1 hour"},   {60.9, "1 hour"}, {90, "90 minutes"},
    };
    for (const auto& [minutes, label] : refreshes) EXPECT_EQ(AppModel::refreshLabel(minutes), label) << minutes;

    // Zero and negative day counts both mean Forever.
    const std::pair<int, const char*> retentions[] = {
        {0, "Forever"}, {-7, "Forever"}, {1, "1 day"}, {2, "2 days"}, {365, "365 days"},
    };
    for (const auto& [days, label] : retentions) EXPECT_EQ(AppModel::retentionLabel(days), label) << days;

    // Modes match case-sensitively, so Flicker and the empty string fall to the default label,
    // just as Dark and the empty string do for appearance.
    const std::pair<const char*, const char*> changes[] = {
        {"flicker", "Ignore what moves on its own"}, {"obvious", "Only obvious changes"},
        {"any", "Any change"},                       {"Flicker", "Any change"},
        {"", "Any change"},
    };
    for (const auto& [mode, label] : changes) EXPECT_EQ(AppModel::changeLabel(mode), label) << mode;

    const std::pair<const char*, const char*> appearances[] = {
        {"light", "Light"}, {"dark", "Dark"}, {"system", "Match System"}, {"Dark", "Match System"}, {"", "Match System"},
    };
    for (const auto& [mode, label] : appearances) EXPECT_EQ(AppModel::appearanceLabel(mode), label) << mode;
}

TEST(Labels, EveryOfferedChoiceHasItsOwnLabel) {
    QStringList labels;
    for (double seconds : AppModel::intervals) labels << AppModel::intervalLabel(seconds);
    // removeDuplicates returns how many entries it dropped, so zero means every label differs.
    EXPECT_EQ(labels.removeDuplicates(), 0) << labels.join(", ").toStdString();
    labels.clear();
    for (int days : AppModel::retentions) labels << AppModel::retentionLabel(days);
    EXPECT_EQ(labels.removeDuplicates(), 0) << labels.join(", ").toStdString();
}
