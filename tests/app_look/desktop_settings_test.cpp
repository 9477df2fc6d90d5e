/*
 * Tests how DesktopSettings reads a desktop font description and combines desktop text settings
 * into one text scale. Each test is a table of inputs run in a loop, and every failure is labelled
 * with its input.
 */
#include "app/look/desktop_settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

namespace quillory {
namespace {

TEST(DesktopSettingsTest, TheFamilyOfAFontDescription) {
    // The family is what precedes the style words and size. A number inside a name, as in "Source
    // Sans 3", stays part of the family.
    const std::pair<const char*, const char*> cases[] = {
        {"Cantarell 11", "Cantarell"},
        {"Noto Sans Bold Italic 10", "Noto Sans"},
        {"Inter Display 10.5", "Inter Display"},
        {"Ubuntu", "Ubuntu"},
        {"Source Sans 3 Semi-Bold 12", "Source Sans 3"},
        {"Sans 12px", "Sans"},
        {"", ""},
    };
    for (const auto& [description, family] : cases) {
        EXPECT_EQ(DesktopSettings::familyOfDescription(QString::fromLatin1(description)), QString::fromLatin1(family))
            << description;
    }
}

TEST(DesktopSettingsTest, TheSizeOfAFontDescription) {
    // Pixel sizes become points at three quarters, so 16px gives 12. Zero, negative, a bare number
    // and a missing size all give no value.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"Cantarell 11", 11},
        {"Noto Sans Bold Italic 10.5", 10.5},
        {"Sans 16px", 12},
        {"Ubuntu", std::nullopt},
        {"Cantarell 0", std::nullopt},
        {"Cantarell -3", std::nullopt},
        {"11", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [description, points] : cases) {
        EXPECT_EQ(DesktopSettings::pointsOfDescription(QString::fromLatin1(description)), points) << description;
    }
}

// The text scale from what a desktop says: its font against its usual size, GNOME's scaling
// factor unless X hands it to Qt as the font DPI, and the font DPI Qt leaves to us.
TEST(DesktopSettingsTest, TheTextScaleFromTheDesktop) {
    using Size = DesktopSettings::TextSize;
    constexpr double gnome = DesktopSettings::gnomeUsualPoints;
    constexpr double kde = DesktopSettings::kdeUsualPoints;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Cases fill TextSize in order: font points, the desktop's usual points, the scaling factor,
    // whether X already passed that factor as the font DPI, and the font DPI.
    const struct {
        const char* name;
        Size size;
        double scale;
    } cases[] = {
        {"nothing said", {}, 1},
        {"GNOME as installed", {11, gnome, 1.0, false, 96}, 1},
        {"KDE as installed", {10, kde, std::nullopt, false, 96}, 1},
        {"a larger GNOME font", {13.2, gnome, 1.0, false, 96}, 1.2},
        {"a larger KDE font", {12, kde, std::nullopt, false, 96}, 1.2},
        {"GNOME's large text on Wayland", {11, gnome, 1.5, false, 96}, 1.5},
        {"GNOME's large text on X, already in the DPI", {11, gnome, 1.5, true, 96}, 1},
        {"font and factor together", {12.1, gnome, 1.25, false, 96}, 1.375},
        {"a font DPI Qt leaves to us", {std::nullopt, gnome, std::nullopt, false, 144}, 1.5},
        {"all three", {13.2, gnome, 1.25, false, 120}, 1.875},
        {"no font size", {std::nullopt, gnome, 1.25, false, 96}, 1.25},
        {"nonsense counts as unsaid", {0.0, 0, -2.0, false, 0}, 1},
        {"not numbers count as unsaid", {nan, gnome, nan, false, nan}, 1},
        {"clamped below", {6, gnome, 0.5, false, 96}, 0.8},
        {"clamped above", {30, gnome, 3.0, false, 192}, 2.5},
    };
    // Factors multiply. For "all three", 13.2/11 = 1.2, times 1.25 is 1.5, times 120/96 gives
    // 1.875. Results are clamped to 0.8 through 2.5, and nonsense or NaN inputs give 1.
    // EXPECT_NEAR absorbs binary rounding in such quotients.
    for (const auto& c : cases) {
        EXPECT_NEAR(DesktopSettings::textScaleOf(c.size), c.scale, 1e-9) << c.name;
    }
}

}  // namespace
}  // namespace quillory
