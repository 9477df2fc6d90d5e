// Application icons found through the desktop's application entries.
#include "app/look/app_icon.h"
#include "app/look/palette.h"
#include "app/views/common/desktop_entry_icons.h"
#include "picture_files.h"
#include "support/view_harness.h"

#include <QImage>

namespace quillory {
namespace {

// The temporary applications folder is the only data location, through XDG_DATA_HOME and an
// XDG_DATA_DIRS that points nowhere. Its entries cover a working icon, an entry in a subfolder, no
// Icon key and a missing icon file. The lookup is installed after they are written.
class DesktopEntryIconsTest : public testing::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        const auto applications = folder_.path() / "data" / "applications";
        std::filesystem::create_directories(applications / "kde");
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        iconFile_ = folder_.path() / "editor.png";
        icon.save(QString::fromStdString(iconFile_.string()));
        write(applications / "org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nIcon=" + iconFile_.string() + "\n");
        write(applications / "kde" / "viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nIcon=" + iconFile_.string() + "\n");
        write(applications / "org.example.Plain.desktop", "[Desktop Entry]\nType=Application\nName=Plain\n");
        write(applications / "org.example.Gone.desktop",
              "[Desktop Entry]\nType=Application\nName=Gone\nIcon=/nowhere/gone.png\n");
        DesktopEntryIcons::install();
    }

    static void write(const std::filesystem::path& file, const std::string& content) {
        std::ofstream(file) << content;
    }

    testing::TempFolder folder_;
    // Declared after folder_ so its path exists when these are built, and set before SetUp
    // installs the lookup.
    testing::ScopedEnvironment dataHome_{"XDG_DATA_HOME", (folder_.path() / "data").string()};
    testing::ScopedEnvironment dataDirs_{"XDG_DATA_DIRS", (folder_.path() / "none").string()};
    std::filesystem::path iconFile_;
};

TEST_F(DesktopEntryIconsTest, AnApplicationsEntryNamesItsIcon) {
    struct Case {
        const char* bundleID;
        bool hasIcon;
    };
    // A subfolder entry is found by its relative path joined with a dash, kde/viewer.desktop as
    // kde-viewer. The bare name editor is not taken as the Editor entry's id.
    const Case cases[] = {
        {"org.example.Editor", true},
        {"kde-viewer", true},           // an entry in a subfolder
        {"org.example.Plain", false},   // no Icon key
        {"org.example.Gone", false},    // an icon file that is not there
        {"org.example.Absent", false},  // no entry
        {"editor", false},              // a window class, not an id
    };
    for (const Case& row : cases)
        EXPECT_EQ(AppIcons::icon(QString::fromLatin1(row.bundleID)).has_value(), row.hasIcon) << row.bundleID;
}

// At 16 by 16 the centre pixel shows the red icon file for the app with an entry. Without an icon,
// the placeholder takes the palette colour for the app's name, and the name stays as the tooltip.
TEST_F(DesktopEntryIconsTest, TheIconIsDrawnInPlaceOfThePlaceholder) {
    AppIcon withEntry(QStringLiteral("org.example.Editor"), QStringLiteral("Editor"));
    AppIcon without(QStringLiteral("org.example.Plain"), QStringLiteral("Plain"));
    for (AppIcon* icon : {&withEntry, &without}) icon->resize(16, 16);
    EXPECT_EQ(Snapshot::render(&withEntry, 1).pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(Snapshot::render(&without, 1).pixelColor(8, 8), Palette::app(QStringLiteral("Plain")));
    EXPECT_EQ(without.toolTip(), QStringLiteral("Plain"));
}

}  // namespace
}  // namespace quillory
