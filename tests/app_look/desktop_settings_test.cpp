#include "app/look/desktop_settings.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(DesktopSettingsTest, TheFamilyOfAFontDescription) {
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

}  // namespace
}  // namespace quillory
