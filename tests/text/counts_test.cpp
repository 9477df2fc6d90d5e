#include "core/text/counts.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <optional>
#include <string>

using quillory::testing::ScopedEnvironment;
using quillory::text::formattedCount;

namespace {

// ICU's own default as a process started in that environment takes it: "C" and "POSIX" (and
// nothing set) give POSIX English, which groups no digits.
class DefaultLocale {
public:
    explicit DefaultLocale(const char* name) : previous_(icu::Locale::getDefault()) { set(icu::Locale(name)); }
    ~DefaultLocale() { set(previous_); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    static void set(const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }
    icu::Locale previous_;
};

}  // namespace

// Counts are grouped as the owner's locale groups them; where the environment names no locale
// but C or POSIX, as the English the texts are written in does, never as one long run of digits.
TEST(Counts, DigitsAreGroupedInTheOwnersLocaleAndInEnglishWithoutOne) {
    struct Case {
        const char* name;
        std::optional<std::string> lang;
        std::optional<std::string> numeric;
        const char* text;
    };
    const Case cases[] = {
        {"English", "en_US.UTF-8", std::nullopt, "172,523"},
        {"German", "de_DE.UTF-8", std::nullopt, "172.523"},
        {"numbers in German under C", "C.UTF-8", "de_DE.UTF-8", "172.523"},
        {"C", "C.UTF-8", std::nullopt, "172,523"},
        {"POSIX", "POSIX", std::nullopt, "172,523"},
        {"nothing set", std::nullopt, std::nullopt, "172,523"},
    };
    const DefaultLocale posix("en_US_POSIX");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const ScopedEnvironment all("LC_ALL", std::nullopt);
        const ScopedEnvironment lang("LANG", row.lang);
        const ScopedEnvironment numeric("LC_NUMERIC", row.numeric);
        EXPECT_EQ(formattedCount(172'523), row.text);
        EXPECT_EQ(formattedCount(1'000'000), std::string(row.text) == "172.523" ? "1.000.000" : "1,000,000");
        EXPECT_EQ(formattedCount(999), "999");
    }
}
