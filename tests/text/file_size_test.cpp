/*
 * Table tests of file-size text: decimal units of 1000, whole kilobytes, then more decimals from
 * megabytes up, rounding that may move into the next unit, the int64 limits and negative sizes,
 * plus locale-dependent decimal separators.
 */
#include "core/text/file_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using quillory::text::formattedFileSize;

TEST(FileSize, DecimalUnits) {
    struct Case { std::int64_t bytes; const char* text; };
    const Case cases[] = {
        {0, "0 KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},          // rounding up crosses into the next unit
        {1'200'000, "1.2 MB"},
        {1'250'000, "1.3 MB"},
        {1'000'000'000, "1 GB"},
        {999'999'999, "1 GB"},
        {1'200'000'000, "1.2 GB"},
        {1'234'567'890, "1.23 GB"},
        {4'700'000'000, "4.7 GB"},
        {3'500'000'000'000, "3.5 TB"},
        {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
        {-1500, "-2 KB"},
        {std::numeric_limits<std::int64_t>::min(), "-9.22 EB"},
    };
    for (const auto& c : cases) EXPECT_EQ(formattedFileSize(c.bytes, "en_US"), c.text) << c.bytes;
}

TEST(FileSize, NumberFollowsTheLocale) {
    // The locale changes only the decimal separator; the unit words stay English.
    EXPECT_EQ(formattedFileSize(4'700'000'000, "de_DE"), "4,7 GB");
    EXPECT_EQ(formattedFileSize(1'234'567'890, "fr_FR"), "1,23 GB");
    EXPECT_EQ(formattedFileSize(512, "de_DE"), "512 bytes");
}
