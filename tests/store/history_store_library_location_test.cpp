/*
 * Checks where the library folder is placed: under XDG_DATA_HOME, or under HOME's .local/share
 * when that variable is unset, empty or relative. The folder is named Quillory unless a Brenok
 * folder beside it already holds history.sqlite. Asking for the location creates nothing.
 */
#include "core/store/library_location.h"

#include "history_store_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using quillory::testing::ScopedEnvironment;
using quillory::testing::TempFolder;

TEST(LibraryLocation, QuilloryUnlessAnOlderLibraryHoldsADatabase) {
    TempFolder data;
    ScopedEnvironment xdg("XDG_DATA_HOME", data.path().string());

    EXPECT_EQ(quillory::LibraryLocation::library(), data.path() / "Quillory");
    EXPECT_FALSE(fs::exists(data.path() / "Quillory"));  // nothing is created

    fs::create_directory(data.path() / "Brenok");
    EXPECT_EQ(quillory::LibraryLocation::library(), data.path() / "Quillory");

    // An empty Brenok folder is not enough. Only once it holds a history.sqlite file, whatever its
    // content, does Brenok win over Quillory.
    std::ofstream(data.path() / "Brenok" / "history.sqlite") << "x";
    EXPECT_EQ(quillory::LibraryLocation::library(), data.path() / "Brenok");
}

TEST(LibraryLocation, FallsBackToTheHomeDataFolder) {
    TempFolder home;
    ScopedEnvironment homeVariable("HOME", home.path().string());
    for (const char* value : {"", "relative/data"}) {
        ScopedEnvironment xdg("XDG_DATA_HOME", std::string(value));
        EXPECT_EQ(quillory::LibraryLocation::library(), home.path() / ".local" / "share" / "Quillory") << value;
    }
    ScopedEnvironment unset("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(quillory::LibraryLocation::library(), home.path() / ".local" / "share" / "Quillory");
}
