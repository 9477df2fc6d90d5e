// What the process table tells of an application: whether it carries its toolkit's bridge to
// the accessibility bus, which processes a window that names none may belong to, and which
// processes may show on the bus what a window of another holds.
#include "platform/accessibility/application_process.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace quillory::accessibility;
using namespace std::string_literals;

namespace {

std::string mapsOf(const std::vector<std::string>& files) {
    std::string maps;
    for (const auto& file : files) maps += "7f2a1c000000-7f2a1c021000 r--p 00000000 fe:01 1234  " + file + "\n";
    return maps;
}

TEST(ApplicationProcess, ABridgeIsSeenInTheLibrariesOrTheCommandLine) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string commandLine;
        BusBridge bridge;
    };
    const std::vector<Case> cases = {
        {"GTK 3", {"/usr/lib/x86_64-linux-gnu/libgtk-3.so.0.2404.29", "/usr/lib/x86_64-linux-gnu/libatk-bridge-2.0.so.0.0.0"},
         "gedit\0"s, BusBridge::loaded},
        {"GTK 4", {"/usr/lib/x86_64-linux-gnu/libgtk-4.so.1.800.3"}, "gnome-text-editor\0"s, BusBridge::loaded},
        {"Qt 6 with D-Bus", {"/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.4.2", "/usr/lib/x86_64-linux-gnu/libQt6DBus.so.6.4.2"},
         "app\0"s, BusBridge::loaded},
        {"Qt 5 with D-Bus", {"/usr/lib/x86_64-linux-gnu/libQt5Gui.so.5.15.8", "/usr/lib/x86_64-linux-gnu/libQt5DBus.so.5.15.8"},
         "keepassxc\0"s, BusBridge::loaded},
        {"GTK 2 without its bridge (GTK_MODULES unset)", {"/usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0.2400.33"}, "gimp\0"s,
         BusBridge::none},
        {"GTK 2 with its bridge",
         {"/usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0.2400.33", "/usr/lib/x86_64-linux-gnu/gtk-2.0/modules/libatk-bridge.so",
          "/usr/lib/x86_64-linux-gnu/libatk-bridge-2.0.so.0.0.0"},
         "gimp\0"s, BusBridge::loaded},
        {"Qt 6 built without D-Bus", {"/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.4.2"}, "app\0"s, BusBridge::none},
        {"a sandbox's own copy of the bridge", {"/usr/lib/x86_64-linux-gnu/libatk-bridge-2.0.so.0 (deleted)"}, "app\0"s,
         BusBridge::loaded},
        {"a terminal drawn with Xt", {"/usr/lib/x86_64-linux-gnu/libXaw.so.7.0.0", "/usr/bin/xterm"}, "xterm\0"s,
         BusBridge::none},
        {"a library whose name only ends alike", {"/opt/x/libmyatk-bridge-2.0.so"}, "x\0"s, BusBridge::none},
        {"a command line asking for accessibility", {"/opt/app/app"}, "/opt/app/app\0--force-renderer-accessibility\0"s,
         BusBridge::joinsOnInput},
        {"Firefox", {"/usr/lib/firefox-esr/libxul.so", "/usr/lib/x86_64-linux-gnu/libatk-bridge-2.0.so.0.0.0"},
         "/usr/lib/firefox-esr/firefox-esr\0"s, BusBridge::joinsOnInput},
        {"the flag only inside another argument", {"/opt/app/app"}, "/opt/app/app\0--x=--force-renderer-accessibility\0"s,
         BusBridge::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(busBridgeIn(mapsOf(c.files), c.commandLine), c.bridge);
    }
}

TEST(ApplicationProcess, ARealProcessIsReadAndOneThatIsGoneIsNot) {
    QProcess qt;
    qt.setProcessEnvironment([] {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }());
    qt.start(QStringLiteral(QUILLORY_PASSWORD_WINDOW));
    ASSERT_TRUE(qt.waitForStarted());
    ASSERT_TRUE(qt.waitForReadyRead()) << "its window is up, and with it Qt's GUI";
    EXPECT_EQ(busBridgeOf(static_cast<std::int32_t>(qt.processId())), BusBridge::loaded);
    qt.kill();
    qt.waitForFinished();

    // This test maps Qt's D-Bus module, and its GUI only where the linker keeps every library it
    // was given (sanitizer builds): D-Bus alone is no bridge.
    const bool mapsQtGui = [] {
        std::ifstream maps("/proc/self/maps");
        const std::string text{std::istreambuf_iterator<char>(maps), {}};
        return text.find("/libQt6Gui.so") != std::string::npos;
    }();
    EXPECT_EQ(busBridgeOf(static_cast<std::int32_t>(::getpid())), mapsQtGui ? BusBridge::loaded : BusBridge::none);
    QProcess plain;
    plain.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(plain.waitForStarted());
    const auto pid = static_cast<std::int32_t>(plain.processId());
    EXPECT_EQ(busBridgeOf(pid), BusBridge::none);
    plain.kill();
    ASSERT_TRUE(plain.waitForFinished());
    EXPECT_EQ(busBridgeOf(pid), BusBridge::unreadable);
    EXPECT_EQ(busBridgeOf(0), BusBridge::unreadable);
}

TEST(ApplicationProcess, AWindowsNamesFindTheProgramsCalledSo) {
    // Process 14 is called by its file, python3.11, and by the name it was started by, python3.
    const std::vector<std::pair<std::int32_t, std::string>> programs = {
        {10, "foot"}, {11, "footclient"}, {12, "Konsole"}, {13, "dolphin"}, {14, "python3.11"}, {14, "python3"}, {15, "foot"}};
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::vector<std::int32_t> found;
    };
    const std::vector<Case> cases = {
        {"its application id, every process of it", {"foot"}, {10, 15}},
        {"letter case aside", {"org.kde.konsole", "konsole"}, {12}},
        {"a reverse-domain id by its last part", {"org.kde.dolphin"}, {13}},
        {"a program started through a link, by either name, once", {"python3", "python3.11"}, {14}},
        {"a name that only starts alike", {"foo"}, {}},
        {"no names", {}, {}},
        {"an empty name", {""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processesNamedIn(programs, c.names), c.found);
    }
}

// A program is found by its file's name, by the name of a link it was started through (as
// python3 stands for python3.11), and by the name its first argument gives it.
TEST(ApplicationProcess, AProcessOfThisUserIsFoundByItsProgramsName) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("napper"));
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QStringLiteral("sleep")), link));
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        std::string asked;
    };
    const std::vector<Case> cases = {
        {"its file", QStringLiteral("sleep"), {QStringLiteral("30")}, "org.example.Sleep"},
        {"a link it was started through", link, {QStringLiteral("30")}, "napper"},
        {"its first argument", QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec -a dozer sleep 30")}, "dozer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess sleeper;
        sleeper.start(c.program, c.arguments);
        ASSERT_TRUE(sleeper.waitForStarted());
        const auto pid = static_cast<std::int32_t>(sleeper.processId());
        const auto named = [&c, pid] {
            const auto found = processesNamed({c.asked});
            return std::find(found.begin(), found.end(), pid) != found.end();
        };
        // Until bash has made itself the program, it is called otherwise.
        EXPECT_TRUE(quillory::testing::spinUntil(named));
        sleeper.kill();
        ASSERT_TRUE(sleeper.waitForFinished());
        EXPECT_FALSE(named()) << "a process that ended was found";
    }
}

// Which processes may show on the bus what a window of another process holds, in a tree as a
// session has it: a browser whose web engine runs its pages in a sandbox of its own and reaches
// the bus through a proxy it started, an application in a Flatpak-like sandbox with the proxy
// its launcher started beside it, and another program the session started.
TEST(ApplicationProcess, OnlyAProcessThatWorksForTheWindowsProcessMayShowWhatItHolds) {
    const std::map<std::int32_t, ProcessPlace> tree = {
        {1, {0, 1, "host"}},
        {100, {1, 100, "host"}},      // the session's service manager
        {300, {100, 300, "host"}},    // the browser, whose window is asked
        {302, {300, 302, "host"}},    // the web engine's sandbox, as it starts
        {303, {302, 2, "pages"}},     // a page process in it
        {310, {300, 310, "host"}},    // the proxy the browser started for it
        {400, {100, 400, "host"}},    // another program the session started
        {500, {100, 500, "host"}},    // a Flatpak-like launcher, now the sandbox
        {501, {500, 501, "host"}},    // the proxy it started beside the sandbox
        {510, {500, 1, "sandbox"}},   // the sandbox's first process
        {511, {510, 2, "sandbox"}},   // the application in it, whose window is asked
        {600, {404, 600, "host"}},    // a program whose parent cannot be read
    };
    const auto places = [&tree](std::int32_t pid) -> std::optional<ProcessPlace> {
        const auto found = tree.find(pid);
        if (found == tree.end()) return std::nullopt;
        return found->second;
    };
    struct Case {
        const char* name;
        std::int32_t connection;
        std::int32_t window;
        bool mayShow;
    };
    const std::vector<Case> cases = {
        {"the window's own process", 300, 300, true},
        {"a page process of its web engine, in a sandbox", 303, 300, true},
        {"the proxy it started", 310, 300, true},
        {"another program started beside it", 400, 300, false},
        {"the program that started it", 100, 300, false},
        {"the proxy of a sandbox it does not run in", 501, 300, false},
        {"the proxy started beside its sandbox", 501, 511, true},
        {"the process, for the number its sandbox gives it", 511, 2, true},
        {"another program, for a sandboxed window", 400, 511, false},
        {"another process of its sandbox", 510, 511, true},
        {"a process that cannot be read", 700, 300, false},
        {"a process among whose forebears one cannot be read", 600, 300, false},
        {"no process", 0, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mayShowForIn(c.connection, c.window, places), c.mayShow);
    }
}

TEST(ApplicationProcess, ARealProcessIsPlacedUnderItsParent) {
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const auto pid = static_cast<std::int32_t>(child.processId());
    const auto place = placeOf(pid);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->parent, static_cast<std::int32_t>(::getpid()));
    EXPECT_EQ(place->pidNamespace, placeOf(static_cast<std::int32_t>(::getpid()))->pidNamespace);
    EXPECT_FALSE(place->pidNamespace.empty());
    EXPECT_TRUE(mayShowFor(pid, static_cast<std::int32_t>(::getpid())));
    EXPECT_FALSE(mayShowFor(static_cast<std::int32_t>(::getpid()), pid));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_FALSE(placeOf(pid));
}

}  // namespace
