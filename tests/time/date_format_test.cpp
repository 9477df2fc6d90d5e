/*
 * Checks date formatting against fixed instants, given as UTC seconds built by utc().
 * formatDateTime and formatSkeleton render those instants in the system zone that ScopedTimeZone
 * sets for one scope. dateLocale picks the locale from the LC_ALL, LC_TIME and LANG values that
 * ScopedEnvironment sets. Each case sets the zone or the environment before it formats, because
 * the zone is never an argument and, when no locale is passed, the locale comes from the
 * environment.
 */
#include "core/time/date_format.h"
#include "core/time/local_calendar.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

using quillory::testing::utc;
using quillory::DateStyle;
using quillory::ScopedTimeZone;
using quillory::dateLocale;
using quillory::formatDateTime;
using quillory::testing::ScopedEnvironment;

TEST(DateFormat, LocaleStylesInTheSystemZone) {
    struct Case { const char* zone; const char* locale; double t; std::string text; };
    const double summer = utc(2024, 7, 1, 12, 5);
    // The same summer instant shifts by each zone's offset: New York at −4 reads 8:05 AM, and
    // Istanbul at +3 reads 3:05 PM, or 15:05 in German order. Kolkata at +5:30 turns 18:45 on 31
    // December into 12:15 AM on 1 January 2025, so the date and the year roll over too.
    const Case cases[] = {
        {"America/New_York", "en_US", summer, "Jul 1, 2024, 8:05\u202FAM"},
        {"Europe/Istanbul", "en_US", summer, "Jul 1, 2024, 3:05\u202FPM"},
        {"Europe/Istanbul", "de_DE", summer, "01.07.2024, 15:05"},
        // Greenland moved its clocks in 2023, after the zone data built into ICU.
        {"America/Nuuk", "en_US", summer, "Jul 1, 2024, 11:05\u202FAM"},
        {"Asia/Kolkata", "en_US", utc(2024, 12, 31, 18, 45), "Jan 1, 2025, 12:15\u202FAM"},
    };
    for (const auto& c : cases) {
        // The zone stays set only for this pass, so each case formats under its own zone.
        ScopedTimeZone zone(c.zone);
        // medium gives the abbreviated date and shortened gives hour and minute; en_US puts a
        // narrow no-break space before AM or PM.
        EXPECT_EQ(formatDateTime(c.t, DateStyle::medium, DateStyle::shortened, c.locale), c.text) << c.zone;
    }
}

TEST(DateFormat, LocaleComesFromTheEnvironment) {
    // With LC_ALL unset, LC_TIME outranks LANG, so en_GB is taken over de_DE and the codeset
    // suffix is dropped.
    ScopedEnvironment all("LC_ALL", std::nullopt);
    ScopedEnvironment time("LC_TIME", "en_GB.UTF-8");
    ScopedEnvironment lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(dateLocale(), "en_GB");
    {
        // An LC_ALL of C is passed over rather than winning, and the result stays en_GB.
        ScopedEnvironment override("LC_ALL", "C");
        EXPECT_EQ(dateLocale(), "en_GB");
    }
    // A set LC_ALL wins over LC_TIME, and both the codeset and the @ modifier are cut, leaving
    // tr_TR.
    ScopedEnvironment override("LC_ALL", "tr_TR.UTF-8@x");
    EXPECT_EQ(dateLocale(), "tr_TR");
    ScopedTimeZone zone("UTC");
    // With no locale argument the locale comes from the environment; DateStyle::none leaves the
    // time out.
    EXPECT_EQ(formatDateTime(utc(2024, 3, 5, 9, 7), DateStyle::medium, DateStyle::none), "5 Mar 2024");
}

// ICU writes an empty or unknown locale in its root locale ("Tue", months as numbers).
TEST(DateFormat, AnEmptyOrUnknownLocaleIsPosixEnglish) {
    using Value = std::optional<std::string>;
    // Rows give LC_ALL, LC_TIME, LANG and the expected locale. Absent and empty values are both
    // passed over. An unknown name becomes en_US_POSIX instead of falling through to the next
    // variable, so LC_TIME tlh beats a valid de_DE. A known language with an unknown region,
    // de_XX, is kept.
    const struct {
        Value all, time, lang;
        std::string locale;
    } cases[] = {
        {{}, {}, "xx_YY.UTF-8", "en_US_POSIX"},
        {"", "", "zz.UTF-8", "en_US_POSIX"},
        {{}, "tlh", "de_DE.UTF-8", "en_US_POSIX"},
        {"", "", "de_XX.UTF-8", "de_XX"},
        {"", "", "en_US_POSIX", "en_US_POSIX"},
    };
    ScopedTimeZone zone("UTC");
    for (const auto& c : cases) {
        ScopedEnvironment all("LC_ALL", c.all);
        ScopedEnvironment time("LC_TIME", c.time);
        ScopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(dateLocale(), c.locale) << c.lang.value_or("");
    }
    ScopedEnvironment all("LC_ALL", "xx_YY");
    // Under the xx_YY fallback the skeletons still give English names and a US-ordered date.
    EXPECT_EQ(quillory::formatSkeleton(utc(2024, 3, 5, 9, 7), "EEEE"), "Tuesday");
    EXPECT_EQ(quillory::formatSkeleton(utc(2024, 3, 5, 9, 7), "yMMMd"), "Mar 5, 2024");
}

TEST(DateFormat, SkeletonsTakeTheLocalesPatternAndKeepTheirWidths) {
    struct Case { const char* zone; const char* locale; const char* skeleton; double t; std::string text; };
    const double evening = utc(2024, 7, 1, 19, 5);
    // HH keeps two-digit 24-hour hours even in en_US (07:05, not 7:05), while fi_FI supplies its
    // dot separator. Kolkata turns 19:05 UTC into 00:35 the next day, so EEEE reads Tuesday. New
    // York's 15:05 stays on Monday, Montag in German.
    const Case cases[] = {
        {"UTC", "en_US", "HHmm", evening, "19:05"},
        {"UTC", "en_US", "HHmm", utc(2024, 7, 1, 7, 5), "07:05"},
        {"UTC", "fi_FI", "HHmm", utc(2024, 7, 1, 7, 5), "07.05"},
        {"Asia/Kolkata", "en_GB", "HHmm", evening, "00:35"},
        {"Asia/Kolkata", "en_US", "EEEE", evening, "Tuesday"},
        {"America/New_York", "de_DE", "EEEE", evening, "Montag"},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(quillory::formatSkeleton(c.t, c.skeleton, c.locale), c.text) << c.zone << " " << c.locale;
    }
}
