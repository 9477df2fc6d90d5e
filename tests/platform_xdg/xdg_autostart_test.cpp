/*
 * Tests the login-item backend, which writes an autostart desktop entry for a given program under
 * the XDG config folder. Most tests register an entry and then launch it through GIO as a session
 * would. The program is a shell script that records its own argv to a file, so the tests check
 * what actually runs, not only the text written. The fixture points XDG_CONFIG_HOME into a fresh
 * temporary folder, so status(), registerItem() and unregisterItem() touch only that folder. The
 * remaining tests read hand-written entries or vary the base directory variables.
 */
#include "platform/xdg/xdg_autostart.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <gio/gdesktopappinfo.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace quillory;
using quillory::testing::ScopedEnvironment;
using quillory::testing::TempFolder;
namespace fs = std::filesystem;
using Status = LoginItemBackend::Status;

namespace {

// A file that cannot be opened yields an empty string, since nothing is streamed.
std::string contents(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Parent folders are made first, so an entry can be written before its autostart folder exists.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A program that writes the arguments it was started with, NUL-separated, to the file named
// by QUILLORY_ARGUMENTS_OUT.
fs::path argumentRecorder(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path program = folder / "quillory";
    // $0 comes first, so the record starts with the path the program was run by. Each argument
    // ends in a NUL, so arguments with spaces, quotes or newlines split back exactly. The redirect
    // covers the whole loop, so each launch overwrites the file.
    write(program, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > \"$QUILLORY_ARGUMENTS_OUT\"\n");
    // owner_all replaces every permission bit with read, write and run for the owner, which is
    // enough for GIO to start the script.
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

// GIO calls this once the child is spawned, and the pid is kept for the waitpid below.
void rememberPid(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<GPid*>(data) = pid; }

// Opens the entry as a desktop session does (GIO's launcher) and returns the arguments the
// program saw, its own path first.
std::vector<std::string> launchedArguments(const fs::path& entry, const fs::path& out) {
    // Set in this process so the spawned script inherits it.
    ScopedEnvironment target("QUILLORY_ARGUMENTS_OUT", out.string());
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    // A failure comes back as a one-element list that describes it, so the caller's EXPECT_EQ
    // prints the reason in its mismatch.
    if (!info) return {"(GIO would not read the entry)"};
    GPid pid = 0;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for waitpid. The output file is then complete
    // before it is read.
    const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
        info, nullptr, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, rememberPid, &pid, &error);
    g_object_unref(info);
    if (!launched) {
        std::string message = error ? error->message : "unknown";
        g_clear_error(&error);
        return {"(GIO would not launch: " + message + ")"};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<std::string> arguments;
    std::stringstream all(contents(out));
    // Splitting on NUL matches the script's separator. The last NUL ends the final argument, and
    // getline then fails at end of stream, so no empty argument is added.
    for (std::string argument; std::getline(all, argument, '\0');) arguments.push_back(argument);
    return arguments;
}

class XdgAutostartTest : public ::testing::Test {
protected:
    // config_ can use folder_ here because folder_ is declared first and so is constructed first.
    XdgAutostartTest() : config_("XDG_CONFIG_HOME", (folder_.path() / "config").string()) {}

    fs::path entry() const { return folder_.path() / "config/autostart/quillory.desktop"; }
    fs::path program() const { return folder_.path() / "bin/quillory"; }
    XdgAutostart autostart() const { return XdgAutostart(program()); }

    TempFolder folder_;
    ScopedEnvironment config_;
};

}  // namespace

// At first nothing is registered. Registering writes an Application entry whose Exec runs
// program() through env with OMP_THREAD_LIMIT=1 and the login flag. When GIO launches it, the
// program sees only its own path and --launched-at-login, with env gone from its arguments.
// Registering twice leaves one file, and unregistering an absent entry does not throw.
TEST_F(XdgAutostartTest, RegisteringOpensThisProgramAtLoginAndUnregisteringRemovesIt) {
    // The script is written at program(), so the registered path exists and can be launched.
    argumentRecorder(program().parent_path());
    auto item = autostart();
    EXPECT_EQ(item.status(), Status::notRegistered);

    item.registerItem();
    EXPECT_EQ(item.file(), entry());
    EXPECT_EQ(item.status(), Status::enabled);
    const std::string text = contents(entry());
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=env OMP_THREAD_LIMIT=1 " + program().string() + " --launched-at-login\n"), std::string::npos) << text;
    EXPECT_EQ(launchedArguments(entry(), folder_.path() / "seen"),
              (std::vector<std::string>{program().string(), "--launched-at-login"}));

    item.registerItem();  // again: replaced, still one entry
    EXPECT_EQ(item.status(), Status::enabled);
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()), 1);

    item.unregisterItem();
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_NO_THROW(item.unregisterItem());
}

// The folder name holds the shell and Exec reserved characters except %. Launching must pass the
// full path as one argument, and the touch in the name must not run. The fixture's own program()
// must still read as not registered, since the entry names another path.
TEST_F(XdgAutostartTest, AHostileProgramPathOpensExactlyThatProgram) {
    // No % here: GIO checks that the program exists before it undoes %%, so it would not
    // read such an entry at all (the quoting of % is checked with the format's tests).
    const fs::path folder = folder_.path() / "Quill ory's \"copy\" $HOME `touch pwned` \\ #1 (a;b)|&<>~*?";
    const fs::path hostile = argumentRecorder(folder);
    XdgAutostart item(hostile);
    item.registerItem();
    EXPECT_EQ(item.status(), Status::enabled);
    EXPECT_EQ(launchedArguments(entry(), folder_.path() / "seen"),
              (std::vector<std::string>{hostile.string(), "--launched-at-login"}));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_EQ(autostart().status(), Status::notRegistered) << "another copy's entry";
}

// env would read a program path with "=" in it as one more variable: such a program is
// written alone, and still opens.
TEST_F(XdgAutostartTest, AProgramPathWithAnEqualsSignIsWrittenWithoutEnv) {
    // The a=b folder puts '=' in the path, so the expected Exec line starts with the path itself.
    const fs::path program = argumentRecorder(folder_.path() / "a=b");
    XdgAutostart item(program);
    item.registerItem();
    EXPECT_NE(contents(entry()).find("\nExec=" + program.string() + " --launched-at-login\n"), std::string::npos)
        << contents(entry());
    EXPECT_EQ(item.status(), Status::enabled);
    EXPECT_EQ(launchedArguments(entry(), folder_.path() / "seen"),
              (std::vector<std::string>{program.string(), "--launched-at-login"}));
}

// An entry is enabled when its Exec program resolves to program(), whether given directly, through
// a symlink or by name on PATH, with or without the login flag. An env in front with only
// NAME=VALUE settings still counts. Hidden=true, X-GNOME-Autostart-enabled=false, an env option,
// any other wrapper, an unreadable or missing Exec, or an Exec only in another group gives
// notRegistered.
TEST_F(XdgAutostartTest, StatusOfEntriesFoundInTheFolder) {
    fs::create_directories(program().parent_path());
    write(program(), "#!/bin/sh\n");
    fs::permissions(program(), fs::perms::owner_all);
    // The link sits next to the program in bin, so the link case reaches program() only by
    // resolving it.
    fs::create_symlink(program(), folder_.path() / "bin/link-to-quillory");
    const std::string p = program().string();
    // bin comes first on PATH, so the bare name in the PATH case finds program().
    ScopedEnvironment path("PATH", (folder_.path() / "bin").string() + ":/usr/bin:/bin");

    struct Case {
        const char* what;
        std::string text;
        Status status;
    };
    // p.substr(0, p.size() - 8) drops the program's eight-letter file name and keeps bin with its
    // slash, to which the link's name is added.
    const Case cases[] = {
        {"ours", "[Desktop Entry]\nType=Application\nExec=" + p + " --launched-at-login\n", Status::enabled},
        {"ours, written by hand without the login flag", "[Desktop Entry]\nExec=" + p + "\n", Status::enabled},
        {"ours through a link", "[Desktop Entry]\nExec=" + p.substr(0, p.size() - 8) + "link-to-quillory\n", Status::enabled},
        {"by name on PATH", "[Desktop Entry]\nExec=quillory --launched-at-login\n", Status::enabled},
        {"hidden", "[Desktop Entry]\nExec=" + p + "\nHidden=true\n", Status::notRegistered},
        {"switched off in GNOME", "[Desktop Entry]\nExec=" + p + "\nX-GNOME-Autostart-enabled=false\n", Status::notRegistered},
        {"another copy", "[Desktop Entry]\nExec=/opt/old/quillory --launched-at-login\n", Status::notRegistered},
        {"through env and its variables", "[Desktop Entry]\nExec=env OMP_THREAD_LIMIT=1 LANG=C " + p + " --launched-at-login\n", Status::enabled},
        {"through /usr/bin/env", "[Desktop Entry]\nExec=/usr/bin/env OMP_THREAD_LIMIT=1 " + p + "\n", Status::enabled},
        {"through env with an option", "[Desktop Entry]\nExec=env -i " + p + "\n", Status::notRegistered},
        {"env alone", "[Desktop Entry]\nExec=env OMP_THREAD_LIMIT=1\n", Status::notRegistered},
        {"through another program", "[Desktop Entry]\nExec=nice " + p + "\n", Status::notRegistered},
        {"no Exec", "[Desktop Entry]\nType=Application\n", Status::notRegistered},
        {"an unclosed quote", "[Desktop Entry]\nExec=\"" + p + "\n", Status::notRegistered},
        {"Exec only in another group", "[Desktop Action x]\nExec=" + p + "\n", Status::notRegistered},
        {"empty", "", Status::notRegistered},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same entry file, so no case sees another's leftovers.
        write(entry(), c.text);
        EXPECT_EQ(autostart().status(), c.status) << c.what;
    }
}

// An entry for another copy is overwritten on registering, even a hidden one: the old path and the
// Hidden key must both be gone. program() only has to exist here, so an empty file is enough.
TEST_F(XdgAutostartTest, RegisteringReplacesAnEntryThatOpensAnotherCopy) {
    write(entry(), "[Desktop Entry]\nExec=/opt/old/quillory --launched-at-login\nHidden=true\n");
    auto item = autostart();
    fs::create_directories(program().parent_path());
    write(program(), "");
    item.registerItem();
    EXPECT_EQ(item.status(), Status::enabled);
    EXPECT_EQ(contents(entry()).find("/opt/old"), std::string::npos);
    EXPECT_EQ(contents(entry()).find("Hidden"), std::string::npos);
}

// The entry lies under XDG_CONFIG_HOME only when that variable is set, non-empty and absolute, and
// otherwise under HOME/.config. With neither, file() is empty.
TEST_F(XdgAutostartTest, TheFolderComesFromTheBaseDirectoryVariables) {
    struct Case {
        const char* what;
        std::optional<std::string> config;
        std::optional<std::string> home;
        std::optional<fs::path> file;
    };
    const fs::path base = folder_.path();
    const Case cases[] = {
        {"XDG_CONFIG_HOME", (base / "cfg").string(), (base / "home").string(), base / "cfg/autostart/quillory.desktop"},
        {"unset", std::nullopt, (base / "home").string(), base / "home/.config/autostart/quillory.desktop"},
        {"empty", "", (base / "home").string(), base / "home/.config/autostart/quillory.desktop"},
        {"relative, so ignored", "cfg", (base / "home").string(), base / "home/.config/autostart/quillory.desktop"},
        {"no home either", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        ScopedEnvironment config("XDG_CONFIG_HOME", c.config);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(autostart().file(), c.file) << c.what;
    }
    // With no folder at all, status is notFound and registering throws, but unregistering does not
    // throw.
    ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnvironment home("HOME", std::nullopt);
    auto item = autostart();
    EXPECT_EQ(item.status(), Status::notFound);
    EXPECT_THROW(item.registerItem(), std::runtime_error);
    EXPECT_NO_THROW(item.unregisterItem());
}

// A file where the config folder should be makes registering throw an error that names that path,
// while status still reads notRegistered. A folder where the entry should be makes status notFound
// and makes both registering and unregistering throw.
TEST_F(XdgAutostartTest, AnEntryThatCannotBeWrittenOrReadFailsWithAMessage) {
    // The config folder is a file: no autostart folder can be made in it.
    write(folder_.path() / "config", "not a folder");
    auto item = autostart();
    EXPECT_EQ(item.status(), Status::notRegistered);
    try {
        item.registerItem();
        ADD_FAILURE() << "registered into a file";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((folder_.path() / "config").string()), std::string::npos) << e.what();
    }
    // Removed so the autostart folder can be made for the second half.
    fs::remove(folder_.path() / "config");

    // A folder where the entry should be cannot be read as one, nor replaced.
    fs::create_directories(entry());
    EXPECT_EQ(item.status(), Status::notFound);
    EXPECT_THROW(item.registerItem(), std::runtime_error);
    EXPECT_THROW(item.unregisterItem(), std::runtime_error);
    // The autostart folder must hold only the folder in the entry's place, so no temporary file
    // was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()), 1)
        << "no temporary file left behind";
}

// thisExecutable gives the absolute path of the running test binary. file() must have a value
// exactly when HOME or XDG_CONFIG_HOME is set.
TEST(XdgAutostart, ThisExecutableIsTheRunningProgram) {
    const fs::path self = XdgAutostart::thisExecutable();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(self.is_absolute());
    EXPECT_EQ(self.filename(), "test_platform_xdg");
    EXPECT_EQ(XdgAutostart(self).file().has_value(), std::getenv("HOME") || std::getenv("XDG_CONFIG_HOME"));
}
