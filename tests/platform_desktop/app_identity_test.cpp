/*
 * Tests how AppIdentity turns what a window says about itself into a ScreenApp: an id, a display
 * name and the list of names the window gave. The hints in the tables are, in order, an
 * application id, a desktop file name, the window instance and the window class. The fixture scans
 * entries from a temporary user folder and a temporary system folder, and the tests check which
 * hint picks the id, that a main window and its dialogs agree, which names are kept and how
 * exclusions match. AppIdentities is checked to pick up a file written after its first lookup.
 */
#include "platform/desktop/app_identity.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quillory {
namespace {

namespace fs = std::filesystem;

class Identities : public ::testing::Test {
protected:
    // The user folder comes first in the scan, so its hidden removed.desktop takes away the system
    // entry of the same id, together with that entry's StartupWMClass "Gone".
    void SetUp() override {
        write("user/org.example.Gamma.desktop",
              "[Desktop Entry]\nType=Application\nName=Gamma Editor\nStartupWMClass=GammaWin\nExec=gamma-editor %F\n");
        write("user/vendor/tools/delta.desktop", "[Desktop Entry]\nType=Application\nName=Delta\\sTools\n");
        write("user/removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed\nHidden=true\n");
        write("system/removed.desktop", "[Desktop Entry]\nType=Application\nName=Still Here\nStartupWMClass=Gone\n");
        write("system/xterm.desktop", "[Desktop Entry]\nType=Application\nName=XTerm Terminal\n");
        write("system/link.desktop", "[Desktop Entry]\nType=Link\nName=Not An App\nStartupWMClass=Linky\n");
        write("system/org.gnome.Files.desktop", "[Desktop Entry]\nType=Application\nName=Files\n");
        // No languages are given, so each entry's name is its plain Name key.
        entries_ = DesktopEntries::scan({root_.path() / "user", root_.path() / "system"}, {});
    }

    void write(const std::string& relative, const std::string& content) {
        const fs::path file = root_.path() / relative;
        fs::create_directories(file.parent_path());
        // The unnamed ofstream is closed at the end of the statement, so the file is complete
        // before any scan reads it.
        std::ofstream(file) << content;
    }

    testing::TempFolder root_;
    DesktopEntries entries_;
};

// Traced: an application id without an entry is lower-cased, giving "org.example.unknown", and the
// name comes from the class. The class "vendor-tools-delta" matches the id built from
// vendor/tools/delta.desktop, and "Delta\sTools" reads as "Delta Tools". Classes "Gone" and
// "Linky" find no entry, because one is hidden and the other is a Link, so both are lower-cased.
// An instance alone serves as both id and name.
TEST_F(Identities, NameApplicationsFromWhatTheirWindowsSay) {
    struct Case {
        const char* what;
        WindowHints hints;
        std::string id, name;
    };
    const Case cases[] = {
        {"GTK application id", {"org.example.Gamma", "", "gamma", "Gamma"}, "org.example.Gamma", "Gamma Editor"},
        {"KDE desktop file with suffix", {"", "org.example.Gamma.desktop", "", ""}, "org.example.Gamma",
         "Gamma Editor"},
        {"named id without an entry", {"org.example.Unknown", "", "unknown", "Unknown"}, "org.example.unknown",
         "Unknown"},
        {"StartupWMClass matches the class", {"", "", "gammawin", "GammaWin"}, "org.example.Gamma", "Gamma Editor"},
        {"StartupWMClass matches the instance", {"", "", "GammaWin", "Other"}, "org.example.Gamma", "Gamma Editor"},
        {"class lower-cased names an entry", {"", "", "xterm", "XTerm"}, "xterm", "XTerm Terminal"},
        {"class alone", {"", "", "alpha", "Alpha"}, "alpha", "Alpha"},
        {"entry in a subfolder", {"", "", "", "vendor-tools-delta"}, "vendor-tools-delta", "Delta Tools"},
        {"hidden entry does not count", {"", "", "", "Gone"}, "gone", "Gone"},
        {"links are not applications", {"", "", "", "Linky"}, "linky", "Linky"},
        {"instance only", {"", "", "solo", ""}, "solo", "solo"},
        {"nothing said", {"", "", "", ""}, "", ""},
    };
    for (const auto& c : cases) {
        const ScreenApp app = AppIdentity::identify(c.hints, entries_);
        EXPECT_EQ(app.id, c.id) << c.what;
        EXPECT_EQ(app.name, c.name) << c.what;
    }
}

// A GTK application's main window names its application id; its dialogs carry only the
// window class (the id with a capital first letter). Two ids would count a dialog as an
// application switch and let an excluded application's dialogs through.
TEST_F(Identities, EveryWindowOfAnApplicationGetsTheSameId) {
    // Without an entry, both windows land on the lower-cased id "org.example.solo". In the third
    // case, "GAMMAWIN" and "GammaWin" both reach Gamma's StartupWMClass whatever their letter
    // case.
    struct Case {
        const char* what;
        WindowHints main, dialog;
        std::string id;
    };
    const Case cases[] = {
        {"with a desktop entry", {"org.gnome.Files", "", "org.gnome.Files", "Org.gnome.Files"},
         {"", "", "org.gnome.Files", "Org.gnome.Files"}, "org.gnome.Files"},
        {"without one", {"org.example.Solo", "", "org.example.Solo", "Org.example.Solo"},
         {"", "", "org.example.Solo", "Org.example.Solo"}, "org.example.solo"},
        {"a window class in other letters than the entry", {"", "", "gammawin", "GAMMAWIN"},
         {"", "", "GammaWin", "GammaWin"}, "org.example.Gamma"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppIdentity::identify(c.main, entries_).id, c.id) << c.what;
        EXPECT_EQ(AppIdentity::identify(c.dialog, entries_).id, c.id) << c.what;
    }
}

// An exclusion may hold any name a window gives its application; without a desktop entry
// the id is only the first of them, lower-cased.
TEST_F(Identities, KeepEveryNameTheWindowGives) {
    // Traced: the desktop file "org.kde.Vault.desktop" is kept as "org.kde.Vault" and lower-cased
    // for the id. The duplicate check respects letter case, so "org.example.Solo" is kept once and
    // "Org.example.Solo" still stays. With an entry, the names are only the window's own, not the
    // entry's.
    struct Case {
        const char* what;
        WindowHints hints;
        std::string id;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a Qt application without an entry", {"", "", "keepassxc", "KeePassXC"}, "keepassxc", {"keepassxc", "KeePassXC"}},
        {"a GTK application without an entry",
         {"org.gnome.World.Secrets", "", "secrets", "Org.gnome.World.Secrets"},
         "org.gnome.world.secrets",
         {"org.gnome.World.Secrets", "secrets", "Org.gnome.World.Secrets"}},
        {"a KDE desktop file and a class", {"", "org.kde.Vault.desktop", "vault", "Vault"}, "org.kde.vault",
         {"org.kde.Vault", "vault", "Vault"}},
        {"with an entry the window's own names stay", {"", "", "gammawin", "GammaWin"}, "org.example.Gamma",
         {"gammawin", "GammaWin"}},
        {"a name given twice is kept once", {"org.example.Solo", "", "org.example.Solo", "Org.example.Solo"},
         "org.example.solo", {"org.example.Solo", "Org.example.Solo"}},
        {"nothing said", {"", "", "", ""}, "", {}},
    };
    for (const auto& c : cases) {
        const ScreenApp app = AppIdentity::identify(c.hints, entries_);
        EXPECT_EQ(app.id, c.id) << c.what;
        EXPECT_EQ(app.names, c.names) << c.what;
    }
}

// Whatever a window of an application with a desktop entry says about itself, an exclusion
// of the entry's id, of the window class the entry names or of its program excludes it: the
// privacy settings show each as that application.
TEST_F(Identities, AWindowIsExcludedByItsEntrysIdWindowClassOrProgram) {
    // Every variant must first resolve to Gamma's id. Then each of the entry id, the
    // StartupWMClass in either case and the program from "gamma-editor %F" must exclude it, while
    // the display name must not.
    struct Case {
        const char* what;
        WindowHints hints;
    };
    const Case cases[] = {
        {"a Wayland window naming the entry alone", {"org.example.Gamma", "", "", ""}},
        {"a KDE window naming the entry's file", {"", "org.example.Gamma.desktop", "", ""}},
        {"an X11 window giving the class", {"", "", "gammawin", "GammaWin"}},
        {"a class in other letters", {"", "", "", "GAMMAWIN"}},
    };
    for (const Case& c : cases) {
        const ScreenApp app = AppIdentity::identify(c.hints, entries_);
        ASSERT_EQ(app.id, "org.example.Gamma") << c.what;
        for (const char* excluded : {"org.example.Gamma", "GammaWin", "gammawin", "gamma-editor"})
            EXPECT_TRUE(app.isAnyOf({excluded})) << c.what << " by " << excluded;
        EXPECT_FALSE(app.isAnyOf({"Gamma Editor"})) << c.what;
    }
}

TEST(AppExclusions, MatchTheIdOrAnyNameInAnyLetterCase) {
    // Aggregates of id, display name, two further fields this test does not vary, and the names.
    const ScreenApp keepass{"keepassxc", "KeePassXC", 7, false, {"keepassxc", "KeePassXC"}};
    const ScreenApp gamma{"org.example.Gamma", "Gamma Editor", 7, false, {"gammawin", "GammaWin"}};
    struct Case {
        const ScreenApp& app;
        std::vector<std::string> excluded;
        bool matches;
    };
    // Matching takes whole strings in any letter case: "keepass" as part of "keepassxc" does not
    // match, a display name does not match, and an empty exclusion matches nothing, not even an
    // empty app.
    const Case cases[] = {
        {keepass, {"keepassxc"}, true},
        {keepass, {"KeePassXC"}, true},
        {keepass, {"org.keepassxc.KeePassXC"}, false},
        {keepass, {"keepass"}, false},
        {gamma, {"ORG.EXAMPLE.GAMMA"}, true},
        {gamma, {"other", "GAMMAWIN"}, true},
        {gamma, {"Gamma Editor"}, false},
        {gamma, {""}, false},
        {ScreenApp{}, {""}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.app.isAnyOf(c.excluded), c.matches) << c.app.id << " against " << c.excluded.back();
}

TEST_F(Identities, FollowTheFoldersWithoutRestarting) {
    // The third argument is zero. The test needs the entry written between the two lookups to be
    // seen by the second.
    AppIdentities identities({root_.path() / "user"}, {}, std::chrono::milliseconds(0));
    EXPECT_EQ(identities.identify({"", "", "", "Epsilon"}).id, "epsilon");
    write("user/org.example.Epsilon.desktop", "[Desktop Entry]\nType=Application\nName=Epsilon\nStartupWMClass=Epsilon\n");
    // The new entry's StartupWMClass Epsilon now names it, so the class no longer falls back to
    // the lower-cased "epsilon".
    EXPECT_EQ(identities.identify({"", "", "", "Epsilon"}).id, "org.example.Epsilon");
}

}  // namespace
}  // namespace quillory
