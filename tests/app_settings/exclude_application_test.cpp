/*
 * Checks the picker for an application to exclude. The test looks at the file dialog's title,
 * start folder, mode and filter. It also checks how idOf turns a .desktop path into its desktop
 * file ID, relative to the XDG data folders, and gives nullopt for a file that does not exist.
 */
#include "app/settings/exclude_application.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QFileDialog>

#include <fstream>

using namespace quillory;
using quillory::testing::ScopedEnvironment;
using quillory::testing::TempFolder;

TEST(ExcludeApplication, TheDialogOffersOneApplicationEntry) {
    const auto dialog = ExcludeApplication::dialog(nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Exclude an application");
    EXPECT_EQ(dialog->directory().absolutePath(), "/usr/share/applications");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Applications (*.desktop)"});
}

TEST(ExcludeApplication, AnEntryIsNamedByItsDesktopFileId) {
    TempFolder folder;
    ScopedEnvironment data("XDG_DATA_HOME", (folder.path() / "data").string());
    ScopedEnvironment dirs("XDG_DATA_DIRS", (folder.path() / "system").string());
    const auto put = [](const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=X\nExec=x\n";
    };
    put(folder.path() / "data/applications/org.example.Notes.desktop");
    put(folder.path() / "system/applications/kde/okular.desktop");
    const auto id = [&](const char* relative) {
        return ExcludeApplication::idOf(QString::fromStdString((folder.path() / relative).string()));
    };
    EXPECT_EQ(id("data/applications/org.example.Notes.desktop"), "org.example.Notes");
    // A file in a subfolder of applications gets that subfolder joined with a dash, so
    // kde/okular.desktop under the XDG_DATA_DIRS folder becomes kde-okular.
    EXPECT_EQ(id("system/applications/kde/okular.desktop"), "kde-okular");
    // The missing file sits in a data folder like the others, so the nullopt comes from the file
    // not existing, not from where it is.
    EXPECT_EQ(id("system/applications/missing.desktop"), std::nullopt);
}
