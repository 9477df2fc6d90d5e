/*
 * Tests how desktop entries found in folders name the application behind a window. The fixture
 * writes entries under a root named by process id, in a user folder that is scanned before a
 * missing folder and a system folder; `identify` is then given window hints and checked for the id
 * and name it reports. The cases expect the user's entry to win over a system entry with the same
 * id, and a hidden user entry to remove its system counterpart. Other tests check names picked by
 * language, that `AppIdentities` sees an entry written after it was built, and how
 * `standardLanguages` reads LC_ALL and LANG.
 */
#include "platform/x11/app_identity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillory::x11 {
namespace {

namespace fs = std::filesystem;

class DesktopFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps concurrent runs apart, and remove_all clears anything
        // left by an earlier run.
        root_ = fs::temp_directory_path() / ("quillory-apps-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        // The system folder also has an entry with this id, named "Older Gamma"; every case
        // expects "Gamma Editor". The action section's Name must not replace the entry's own name.
        write("user/org.example.Gamma.desktop",
              "[Desktop Entry]\nType=Application\nName=Gamma Editor\nName[tr]=Gama D\xC3\xBCzenleyici\n"
              "StartupWMClass=GammaWin\n\n[Desktop Action New]\nName=New Gamma Window\n");
        // The entry sits in a subfolder, and the cases expect its id to be "vendor-tools-delta"
        // and "\s" to read as a space.
        write("user/vendor/tools/delta.desktop", "[Desktop Entry]\nType=Application\nName=Delta\\sTools\n");
        // The user's hidden entry removes the system's entry of the same id.
        write("user/removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed\nHidden=true\n");
        // The cases expect "Gone" to fall back to the lower-cased class, so the StartupWMClass of
        // this shadowed entry must not count.
        write("system/removed.desktop", "[Desktop Entry]\nType=Application\nName=Still Here\nStartupWMClass=Gone\n");
        write("system/xterm.desktop", "[Desktop Entry]\nType=Application\nName=XTerm Terminal\n");
        write("system/org.example.Gamma.desktop", "[Desktop Entry]\nType=Application\nName=Older Gamma\n");
        // A Link entry is not an application, so its StartupWMClass of Linky must not match.
        write("system/link.desktop", "[Desktop Entry]\nType=Link\nName=Not An App\nStartupWMClass=Linky\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& content) {
        const fs::path file = root_ / relative;
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any scan reads it.
        std::ofstream(file) << content;
    }

    DesktopEntries scan(const std::vector<std::string>& languages = {}) const {
        // The missing folder in the middle checks that a scan passes over a folder that does not
        // exist.
        return DesktopEntries::scan({root_ / "user", root_ / "missing", root_ / "system"}, languages);
    }

    fs::path root_;
};

TEST_F(DesktopFolders, IdentifiesApplicationsFromWhatTheirWindowsSay) {
    const DesktopEntries entries = scan();
    struct Case {
        const char* what;
        WindowHints hints;
        std::string id, name;
    };
    // The hint fields are application id, desktop file, instance and class. For example, {"", "",
    // "", "Gone"} matches no entry, so the id is "gone" and the name is the class "Gone".
    const Case cases[] = {
        {"GTK application id", {"org.example.Gamma", "", "gamma", "Gamma"}, "org.example.Gamma", "Gamma Editor"},
        {"KDE desktop file with suffix", {"", "org.example.Gamma.desktop", "", ""}, "org.example.Gamma",
         "Gamma Editor"},
        {"named id without an entry", {"org.example.Unknown", "", "unknown", "Unknown"}, "org.example.Unknown",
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
        const ScreenApp app = identify(c.hints, entries);
        EXPECT_EQ(app.id, c.id) << c.what;
        EXPECT_EQ(app.name, c.name) << c.what;
    }
}

TEST_F(DesktopFolders, NamesComeInTheOwnersLanguageWhenTheEntryHasIt) {
    // Languages are tried in order: tr_TR has no key, and Name[tr] matches. No German key exists,
    // so the plain Name is used.
    EXPECT_EQ(identify({"org.example.Gamma", "", "", ""}, scan({"tr_TR", "tr"})).name, "Gama D\xC3\xBCzenleyici");
    EXPECT_EQ(identify({"org.example.Gamma", "", "", ""}, scan({"de_DE", "de"})).name, "Gamma Editor");
}

TEST_F(DesktopFolders, NewEntriesAreSeenWithoutRestarting) {
    // A zero interval lets each identify call see folder changes.
    AppIdentities identities({root_ / "user"}, {}, std::chrono::milliseconds(0));
    EXPECT_EQ(identities.identify({"", "", "", "Epsilon"}).id, "epsilon");
    write("user/org.example.Epsilon.desktop", "[Desktop Entry]\nType=Application\nName=Epsilon\nStartupWMClass=Epsilon\n");
    // The new entry's StartupWMClass now claims the same class hint.
    EXPECT_EQ(identities.identify({"", "", "", "Epsilon"}).id, "org.example.Epsilon");
}

TEST(DesktopLanguages, FollowTheMessagesLocale) {
    struct Case {
        const char* lcAll;
        const char* lang;
        std::vector<std::string> expected;
    };
    // LC_ALL wins over LANG, and the codeset is dropped. A modifier gives four forms: sr_RS@latin,
    // sr_RS, sr@latin, sr. C and an empty value give none.
    const Case cases[] = {
        {"", "tr_TR.UTF-8", {"tr_TR", "tr"}},
        {"", "sr_RS.UTF-8@latin", {"sr_RS@latin", "sr_RS", "sr@latin", "sr"}},
        {"de_AT.UTF-8", "tr_TR.UTF-8", {"de_AT", "de"}},
        {"", "fr", {"fr"}},
        {"", "C.UTF-8", {}},
        {"", "C", {}},
        {"", "", {}},
    };
    // LC_MESSAGES is unset on each pass so that only LC_ALL and LANG decide.
    for (const auto& c : cases) {
        ::setenv("LC_ALL", c.lcAll, 1);
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(DesktopEntries::standardLanguages(), c.expected) << c.lcAll << " / " << c.lang;
    }
    ::unsetenv("LC_ALL");
    ::unsetenv("LANG");
}

}  // namespace
}  // namespace quillory::x11
