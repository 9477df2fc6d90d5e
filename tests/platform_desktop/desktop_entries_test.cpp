/*
 * Tests DesktopEntries, which reads application entries from a list of folders, and its lookups by
 * id, by window class and by any name an exclusion may hold. The fixture fills a user folder and a
 * system folder with entries that clash, so the earlier folder's entry of an id wins, a hidden
 * entry removes one, and Link entries drop out. A folder that does not exist sits between the two
 * in every scan. Further tests cover translated names, entries reached through a symlink,
 * DesktopCatalogue seeing new files, and the language list built from the locale environment
 * variables.
 */
#include "platform/desktop/desktop_entries.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace quillory {
namespace {

namespace fs = std::filesystem;

class DesktopFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The Name of the [Desktop Action New] group must not replace the entry's Name; the entry
        // is still expected to be called "Gamma Editor".
        write("user/org.example.Gamma.desktop",
              "[Desktop Entry]\nType=Application\nName=Gamma Editor\nName[tr]=Gama D\xC3\xBCzenleyici\n"
              "Icon=org.example.Gamma\nStartupWMClass=GammaWin\n\n[Desktop Action New]\nName=New Gamma Window\n");
        write("user/vendor/tools/delta.desktop", "[Desktop Entry]\nType=Application\nName=Delta\\sTools\n");
        // The user's hidden entry removes the system's entry of the same id.
        write("user/removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed\nHidden=true\n");
        write("system/removed.desktop", "[Desktop Entry]\nType=Application\nName=Still Here\nStartupWMClass=Gone\n");
        write("system/xterm.desktop",
              "[Desktop Entry]\nType=Application\nName=XTerm Terminal\nIcon=/usr/share/pixmaps/xterm-color_48x48.xpm\n");
        // Shadowed by the user folder's entry of the same id, so "Older Gamma" never appears.
        write("system/org.example.Gamma.desktop", "[Desktop Entry]\nType=Application\nName=Older Gamma\n");
        write("system/link.desktop", "[Desktop Entry]\nType=Link\nName=Not An App\nStartupWMClass=Linky\n");
        // A NoDisplay entry is still listed, with its flag set.
        write("system/helper.desktop", "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n");
    }

    void write(const std::string& relative, const std::string& content) {
        const fs::path file = root_.path() / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << content;
    }

    DesktopEntries scan(const std::vector<std::string>& languages = {}) const {
        // The missing folder in the middle has to be skipped without ending the scan before the
        // system folder.
        return DesktopEntries::scan({root_.path() / "user", root_.path() / "missing", root_.path() / "system"},
                                    languages);
    }

    testing::TempFolder root_;
};

// Hidden "removed" and the Link "link" are left out, and Gamma appears once. The expected order is
// the byte order of the ids.
TEST_F(DesktopFolders, ListsEveryApplicationOnceWithItsNameAndIcon) {
    const auto all = scan().all();
    std::vector<std::string> ids;
    for (const auto& entry : all) ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"helper", "org.example.Gamma", "vendor-tools-delta", "xterm"}));
    const DesktopEntries entries = scan();
    EXPECT_EQ(*entries.find("org.example.Gamma"),
              (DesktopEntry{"org.example.Gamma", "Gamma Editor", "org.example.Gamma", "GammaWin", false}));
    // An icon given as a file path is kept as written.
    EXPECT_EQ(entries.find("xterm")->icon, "/usr/share/pixmaps/xterm-color_48x48.xpm");
    EXPECT_EQ(entries.find("vendor-tools-delta")->name, "Delta Tools");
    EXPECT_TRUE(entries.find("helper")->noDisplay);
    EXPECT_EQ(entries.find("removed"), nullptr);
    EXPECT_EQ(entries.find("link"), nullptr);
}

// find matches whole ids in any letter case, so the prefix "org.example" finds nothing.
// byStartupWmClass ignores letter case too, but the system entry's "Gone" is not found because the
// user's hidden entry removed it.
TEST_F(DesktopFolders, IdsAndWindowClassesMatchWhateverTheirCase) {
    const DesktopEntries entries = scan();
    struct Case {
        const char* asked;
        const char* id;  // null: none
    };
    const Case byId[] = {{"org.example.Gamma", "org.example.Gamma"}, {"org.example.gamma", "org.example.Gamma"},
                         {"XTERM", "xterm"}, {"org.example", nullptr}};
    for (const Case& c : byId) {
        const DesktopEntry* entry = entries.find(c.asked);
        EXPECT_EQ(entry ? entry->id : "none", c.id ? c.id : "none") << c.asked;
    }
    EXPECT_EQ(entries.byStartupWmClass("GammaWin")->id, "org.example.Gamma");
    EXPECT_EQ(entries.byStartupWmClass("gammawin")->id, "org.example.Gamma");
    EXPECT_EQ(entries.byStartupWmClass("Gone"), nullptr) << "the entry is hidden";
}

// An exclusion holds a desktop-file id or a name an application's windows give: an entry's
// StartupWMClass, or the program it runs when no other entry runs one of that name, names it
// as well as its id does.
TEST_F(DesktopFolders, AnExclusionNamesTheEntryOfItsIdWindowClassOrProgram) {
    write("system/org.keepassxc.KeePassXC.desktop",
          "[Desktop Entry]\nType=Application\nName=KeePassXC\nExec=keepassxc %f\nStartupWMClass=keepassxc\n");
    write("system/org.gnome.seahorse.Application.desktop",
          "[Desktop Entry]\nType=Application\nName=Passwords and Keys\nExec=/usr/bin/seahorse %u\n");
    write("system/launcher.desktop", "[Desktop Entry]\nType=Application\nName=Launcher\nExec=env A=1 \"/opt/My Tool/tool\"\n");
    write("system/org.example.One.desktop", "[Desktop Entry]\nType=Application\nName=One\nExec=flatpak run org.example.One\n");
    write("system/org.example.Two.desktop", "[Desktop Entry]\nType=Application\nName=Two\nExec=flatpak run org.example.Two\n");
    // The test expects the program to be the base name of the first command in Exec.
    // "/usr/bin/seahorse %u" gives "seahorse", and "env A=1 \"/opt/My Tool/tool\"" is expected to
    // give "tool", past env and its assignment and through the quoted space.
    const DesktopEntries entries = scan();
    EXPECT_EQ(entries.find("org.gnome.seahorse.Application")->program, "seahorse");
    // Two entries run flatpak, so neither counts it as its program, and "flatpak" names no entry.
    EXPECT_EQ(entries.find("org.example.One")->program, "") << "flatpak runs two of them";
    struct Case {
        const char* excluded;
        const char* id;  // null: none
    };
    const Case cases[] = {
        {"org.keepassxc.KeePassXC", "org.keepassxc.KeePassXC"},
        {"keepassxc", "org.keepassxc.KeePassXC"},
        {"KeePassXC", "org.keepassxc.KeePassXC"},
        {"gammawin", "org.example.Gamma"},
        {"xterm", "xterm"},
        {"seahorse", "org.gnome.seahorse.Application"},
        {"Seahorse", "org.gnome.seahorse.Application"},
        {"tool", "launcher"},
        {"flatpak", nullptr},
        {"env", nullptr},
        {"Gone", nullptr},
        {"keepass2", nullptr},
    };
    // Names reach an entry through its id, its StartupWMClass or its program, in any letter case.
    // "Gone" stays unmatched because its entry is hidden.
    for (const Case& c : cases) {
        const DesktopEntry* entry = entries.named(c.excluded);
        EXPECT_EQ(entry ? entry->id : "none", c.id ? c.id : "none") << c.excluded;
    }
}

// Flatpak exports its applications' entries as links into its own tree: the id is the
// link's name under the applications folder, not the path of the file it leads to.
TEST_F(DesktopFolders, AnEntryReachedThroughALinkIsNamedByTheLink) {
    write("flatpak/app/org.example.Notes/current/active/export/share/applications/org.example.Notes.desktop",
          "[Desktop Entry]\nType=Application\nName=Notes\nIcon=org.example.Notes\n");
    const fs::path exports = root_.path() / "flatpak/exports/share/applications";
    fs::create_directories(exports);
    // The relative target resolves from the exports folder into the app tree. The id must come
    // from the link's own name under the scanned folder.
    fs::create_symlink("../../../app/org.example.Notes/current/active/export/share/applications/org.example.Notes.desktop",
                       exports / "org.example.Notes.desktop");
    // A folder named with a trailing slash, as XDG_DATA_DIRS often has it.
    for (const fs::path& folder : {exports, fs::path(exports.string() + "/")}) {
        const auto all = DesktopEntries::scan({folder}, {}).all();
        ASSERT_EQ(all.size(), 1u) << folder;
        EXPECT_EQ(all[0].id, "org.example.Notes");
        EXPECT_EQ(all[0].name, "Notes");
    }
}

TEST_F(DesktopFolders, NamesComeInTheOwnersLanguageWhenTheEntryHasIt) {
    // Languages are tried in order: there is no Name[tr_TR], so Name[tr] is used. German has no
    // key at all and falls back to Name.
    EXPECT_EQ(scan({"tr_TR", "tr"}).find("org.example.Gamma")->name, "Gama D\xC3\xBCzenleyici");
    EXPECT_EQ(scan({"de_DE", "de"}).find("org.example.Gamma")->name, "Gamma Editor");
}

TEST_F(DesktopFolders, TheCatalogueSeesNewEntriesWithoutRestarting) {
    // Zero is passed as the third argument. Each entries() call is expected to see a file written
    // after the previous one.
    DesktopCatalogue catalogue({root_.path() / "user"}, {}, std::chrono::milliseconds(0));
    EXPECT_EQ(catalogue.entries()->find("org.example.Epsilon"), nullptr);
    write("user/org.example.Epsilon.desktop", "[Desktop Entry]\nType=Application\nName=Epsilon\n");
    ASSERT_NE(catalogue.entries()->find("org.example.Epsilon"), nullptr);
    EXPECT_EQ(catalogue.entries()->find("org.example.Epsilon")->name, "Epsilon");
}

// Traced: LC_ALL "de_AT.UTF-8" wins over LANG. The codeset is dropped and an @ modifier kept, so
// "sr_RS.UTF-8@latin" gives sr_RS@latin, sr_RS, sr@latin, sr. "C", "C.UTF-8" and empty give no
// languages.
TEST(DesktopLanguages, FollowTheMessagesLocale) {
    struct Case {
        const char* lcAll;
        const char* lang;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", "tr_TR.UTF-8", {"tr_TR", "tr"}},
        {"", "sr_RS.UTF-8@latin", {"sr_RS@latin", "sr_RS", "sr@latin", "sr"}},
        {"de_AT.UTF-8", "tr_TR.UTF-8", {"de_AT", "de"}},
        {"", "fr", {"fr"}},
        {"", "C.UTF-8", {}},
        {"", "C", {}},
        {"", "", {}},
    };
    // LC_MESSAGES is given nullopt, so only LC_ALL and LANG vary between cases.
    testing::ScopedEnvironment messages("LC_MESSAGES", std::nullopt);
    for (const auto& c : cases) {
        // Both scoped objects are remade in each iteration, so every case starts from its own pair
        // of values.
        testing::ScopedEnvironment all("LC_ALL", std::string(c.lcAll));
        testing::ScopedEnvironment lang("LANG", std::string(c.lang));
        EXPECT_EQ(DesktopEntries::standardLanguages(), c.expected) << c.lcAll << " / " << c.lang;
    }
}

}  // namespace
}  // namespace quillory
