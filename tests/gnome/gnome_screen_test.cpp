// The GNOME screen layer in a headless GNOME Shell that scripts/with-gnome-shell starts with
// Quillory's extension: who the extension answers, windows of real clients (foot, KeePassXC),
// screenshots and what the capture rules make of them, the shell's own prompts, the lock,
// and application switches.
#include "platform/gnome/gnome_screen.h"

#include "core/capture/capture_rules.h"
#include "support/event_loop.h"
#include "support/held_process.h"
#include "support/quartered_window.h"

#include "support/switch_log.h"
#include "wayland/sway_clients.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillory::gnome {
namespace {

using namespace std::chrono_literals;
using quillory::testing::ensureCoreApplication;
namespace fs = std::filesystem;

// A generous limit: a loaded machine with two cores may take long to start a client, and the
// limit is no measure of speed.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds within = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

using quillory::testing::Clients;

// A terminal whose text changes every fraction of a second.
void terminal(Clients& clients, const std::string& title, const std::string& appId = "foot") {
    clients.start({"foot", "--app-id", appId, "--title", title, "sh", "-c", "while :; do date +%s.%N; sleep 0.2; done"});
}

bool frontTitled(ScreenSource& screen, const std::string& title) {
    const auto front = screen.frontWindow();
    return front && front->title == title;
}

// What another program gets from the extension: gdbus's exit status and its words.
std::pair<int, std::string> askAsAnotherProgram(const std::string& method) {
    QProcess gdbus;
    gdbus.setProcessChannelMode(QProcess::MergedChannels);
    gdbus.start("gdbus", {"call", "--session", "--dest", busName, "--object-path", objectPath, "--method",
                          QString::fromLatin1(interfaceName) + "." + QString::fromStdString(method)});
    gdbus.waitForFinished(20000);
    return {gdbus.exitCode(), gdbus.readAll().toStdString()};
}

void setEnabledExtensions(const std::string& list) {
    const std::string line = "gsettings set org.gnome.shell enabled-extensions \"" + list + "\"";
    ASSERT_EQ(std::system(line.c_str()), 0);
}

bool showsColour(const Screenshot& shot) { return shot.image.view().isValid(); }

// Every file of this user under `root` that starts as a PNG does (the shell runs as this
// user; others may write pictures in a shared folder meanwhile).
std::vector<fs::path> picturesUnder(const fs::path& root) {
    std::vector<fs::path> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        struct stat status {};
        if (!it->is_regular_file(error) || ::stat(it->path().c_str(), &status) != 0 || status.st_uid != ::getuid())
            continue;
        std::ifstream file(it->path(), std::ios::binary);
        char magic[4] = {};
        if (file.read(magic, 4) && std::string(magic + 1, 3) == "PNG") found.push_back(it->path());
    }
    return found;
}

class GnomeScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("QUILLORY_TEST_WORK")) GTEST_SKIP() << "no GNOME Shell: run under scripts/with-gnome-shell";
        ensureCoreApplication();
        screen_ = openScreen();
        ASSERT_FALSE(screen_->unavailableReason()) << *screen_->unavailableReason();
    }

    ScreenSource& screen() { return *screen_; }

    // The capture rules on a reading now, with `excluded`, and on a picture of the display.
    std::optional<CaptureSkip> capture(const std::vector<std::string>& excluded, Screenshot* kept = nullptr) {
        DesktopReading reading{screen().frontWindow(), screen().displays(), screen().windows()};
        const auto plan = CaptureRules::plan(reading, excluded, screen().ownWindows());
        if (const auto* skip = std::get_if<CaptureSkip>(&plan)) return *skip;
        const auto& target = std::get<CaptureTarget>(plan);
        GrabReading around;
        around.activeBefore = screen().frontWindow();
        Screenshot shot = screen().screenshot(target.display);
        around.shot = &shot;
        around.activeAfter = screen().frontWindow();
        around.displays = screen().displays();
        if (const auto skip = CaptureRules::recheck(target, around, excluded, screen().ownWindows())) return skip;
        if (kept) *kept = std::move(shot);
        return std::nullopt;
    }

    Clients clients_;
    std::unique_ptr<ScreenSource> screen_;
};

TEST_F(GnomeScreenTest, TheExtensionAnswersQuilloryAndRefusesAnotherProgram) {
    const auto displays = screen().displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].frame, (ScreenRect{0, 0, 1280, 720}));
    EXPECT_TRUE(displays[0].primary);
    for (const char* method : {"Desktop", "Subscribe"}) {
        const auto [status, words] = askAsAnotherProgram(method);
        EXPECT_NE(status, 0) << method << ": " << words;
        EXPECT_NE(words.find("AccessDenied"), std::string::npos) << method << ": " << words;
    }
    // Refusing others leaves Quillory served.
    EXPECT_FALSE(screen().unavailableReason());
    EXPECT_EQ(screen().displays().size(), 1u);
}

TEST_F(GnomeScreenTest, AChangingTerminalIsRecordedWithItsIdAndTitle) {
    terminal(clients_, "build log");
    ASSERT_TRUE(eventually([&] { return frontTitled(screen(), "build log"); }));
    const ScreenWindow foot = *screen().frontWindow();
    EXPECT_EQ(foot.app.id, "foot");  // the desktop entry foot.desktop
    EXPECT_EQ(foot.app.name, "Foot");
    EXPECT_FALSE(foot.app.ours);
    EXPECT_GT(foot.frame.width, 0);

    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < 2; ++i) {
        Screenshot shot;
        const auto skip = capture({"org.keepassxc.KeePassXC"}, &shot);
        ASSERT_FALSE(skip) << int(*skip);
        EXPECT_EQ(shot.image.width, 1280);
        EXPECT_EQ(shot.image.height, 720);
        ASSERT_TRUE(showsColour(shot));
        ASSERT_FALSE(shot.windowsBefore.empty());
        EXPECT_EQ(shot.windowsBefore.front().title, "build log");
        EXPECT_EQ(shot.windowsBefore.front().app.id, "foot");
        pictures.push_back(shot.image.pixels);
        std::this_thread::sleep_for(1200ms);
    }
    // The terminal's text changed between the pictures, so they are taken anew each time.
    EXPECT_NE(pictures[0], pictures[1]);
}

TEST_F(GnomeScreenTest, KeePassXCOnScreenSkipsEveryCapture) {
    terminal(clients_, "beside the vault");
    ASSERT_TRUE(eventually([&] { return frontTitled(screen(), "beside the vault"); }));
    const std::vector<std::string> excluded{"org.keepassxc.KeePassXC"};
    ASSERT_FALSE(capture(excluded));
    clients_.start({"keepassxc"}, {"QT_QPA_PLATFORM=wayland"});
    const auto keepass = [&]() -> std::optional<ScreenWindow> {
        for (auto& w : screen().windows())
            if (w.app.id == "org.keepassxc.KeePassXC") return w;
        return std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return keepass().has_value(); }, 90s));
    EXPECT_EQ(keepass()->app.name, "KeePassXC");
    // GNOME may or may not give it the focus; in front or beside the terminal, it keeps every
    // picture out.
    for (int i = 0; i < 3; ++i) {
        const auto skip = capture(excluded);
        ASSERT_TRUE(skip);
        EXPECT_TRUE(*skip == CaptureSkip::excludedInFront || *skip == CaptureSkip::excludedVisible) << int(*skip);
    }
}

TEST_F(GnomeScreenTest, TheShellsOwnPromptSkipsCaptures) {
    terminal(clients_, "before the prompt");
    ASSERT_TRUE(eventually([&] { return frontTitled(screen(), "before the prompt"); }));
    ASSERT_FALSE(screen().secureInputActive());
    EXPECT_FALSE(capture({}));

    clients_.start({"keyring_prompt"});
    ASSERT_TRUE(eventually([&] { return screen().secureInputActive(); }));
    EXPECT_EQ(capture({}), CaptureSkip::unnamedWindow);
    // The prompt is drawn by the shell: no window of any application stands for it.
    EXPECT_TRUE(screen().windows().front().app.id.empty());

    clients_.stopLast();
    EXPECT_TRUE(eventually([&] { return !screen().secureInputActive(); }));
    EXPECT_FALSE(capture({}));
}

// Pixels of `image` within a few steps of the colour red, green, blue in every channel.
int pixelsNear(const ScreenImage& image, int red, int green, int blue) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + std::size_t(y) * image.stride;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = row + x * 4;  // blue, green, red, unused
            if (std::abs(p[2] - red) <= 8 && std::abs(p[1] - green) <= 8 && std::abs(p[0] - blue) <= 8) ++count;
        }
    }
    return count;
}

// The shell leaves our windows out of its pictures: one on screen no longer keeps the screen
// out, and none of it shows in the picture.
TEST_F(GnomeScreenTest, OurOwnWindowIsLeftOutOfThePictures) {
    // A large magenta terminal stands in for Quillory's window: the screen below takes its
    // process for ours.
    const pid_t ownPid = clients_.start({"foot", "--app-id", "quillory", "--title", "own window", "-w", "1100x640", "-o",
                                         "colors.background=ff00ff", "sh", "-c", "sleep 600"});
    ASSERT_GT(ownPid, 0);
    ASSERT_TRUE(eventually([&] { return frontTitled(screen(), "own window"); }));
    GnomeScreenOptions options;
    options.ownPid = ownPid;
    auto ours = openScreen(options);
    ASSERT_TRUE(ours->frontWindow() && ours->frontWindow()->app.ours);
    EXPECT_EQ(ours->ownWindows(), OwnWindows::leftOut);
    // In front it is still Quillory in front: nothing is recorded.
    DesktopReading inFront{ours->frontWindow(), ours->displays(), ours->windows()};
    EXPECT_EQ(std::get<CaptureSkip>(CaptureRules::plan(inFront, {}, ours->ownWindows())), CaptureSkip::ourApplicationInFront);

    clients_.start({"foot", "--title", "small in front", "-w", "320x200", "sh", "-c", "sleep 600"});
    ASSERT_TRUE(eventually([&] { return frontTitled(screen(), "small in front"); }));
    // To any other process the terminal is a window like another, and its colour shows.
    const int magentaShown = pixelsNear(screen().screenshot(screen().displays().at(0)).image, 255, 0, 255);
    ASSERT_GT(magentaShown, 100000);

    std::swap(screen_, ours);
    Screenshot shot;
    const auto skip = capture({}, &shot);
    ASSERT_FALSE(skip) << int(*skip);
    EXPECT_TRUE(std::any_of(shot.windowsBefore.begin(), shot.windowsBefore.end(),
                            [](const ScreenWindow& w) { return w.app.ours; }));
    EXPECT_EQ(pixelsNear(shot.image, 255, 0, 255), 0);
    // The window is hidden only for the picture: on screen it stays.
    std::swap(screen_, ours);
    EXPECT_GT(pixelsNear(screen().screenshot(screen().displays().at(0)).image, 255, 0, 255), magentaShown * 9 / 10);
}

TEST_F(GnomeScreenTest, ApplicationSwitchesComeFromTheFocusSignal) {
    terminal(clients_, "first", "first.app");
    ASSERT_TRUE(eventually([&] { return frontTitled(screen(), "first"); }));
    auto watcher = openAppSwitchWatcher();
    quillory::testing::SwitchLog switches(*watcher);
    terminal(clients_, "second", "second.app");
    EXPECT_TRUE(eventually([&] { return switches.ids() == std::vector<std::string>{"second.app"}; }));
    terminal(clients_, "second again", "second.app");  // the same application: no switch
    ASSERT_TRUE(eventually([&] { return frontTitled(screen(), "second again"); }));
    clients_.stopLast();
    clients_.stopLast();  // the first terminal comes back to the front
    EXPECT_TRUE(eventually([&] { return switches.ids() == std::vector<std::string>{"second.app", "first.app"}; }));
}

TEST_F(GnomeScreenTest, NoPictureIsWrittenToAnyFile) {
    const fs::path home = std::getenv("HOME"), runtime = std::getenv("XDG_RUNTIME_DIR");
    const auto pictures = [&] {
        std::vector<fs::path> all;
        for (const fs::path& root : {home, runtime, fs::path("/tmp")})
            for (auto& p : picturesUnder(root)) all.push_back(p);
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto before = pictures();
    terminal(clients_, "quiet");
    ASSERT_TRUE(eventually([&] { return frontTitled(screen(), "quiet"); }));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(showsColour(screen().screenshot(screen().displays().at(0))));
    EXPECT_EQ(pictures(), before);
    EXPECT_FALSE(fs::exists(home / "Pictures"));
}

// The session's GNOME Shell: 0 when it cannot be found.
pid_t shellProcess() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        struct stat status {};
        if (std::getline(comm, name) && name == "gnome-shell" && ::stat(entry.path().c_str(), &status) == 0 &&
            status.st_uid == ::getuid())
            return pid_t(std::atoi(entry.path().filename().c_str()));
    }
    return 0;
}

// A shell held back for a moment (as on a busy machine) misses the replies of that moment: the
// screen layer says GNOME Shell did not answer, as a shell that answers when asked again, and
// stays available, as does a layer made meanwhile; once the shell runs again both read and
// take pictures.
TEST_F(GnomeScreenTest, AShellThatDoesNotAnswerForAMomentIsAskedAgain) {
    const pid_t shell = shellProcess();
    ASSERT_GT(shell, 0);
    std::unique_ptr<ScreenSource> madeMeanwhile;
    {
        const testing::HeldProcess held(shell);
        testing::expectNotAnswered([&] { screen().windows(); }, "GNOME Shell", ScreenRequest::windows, "Extensions app");
        EXPECT_EQ(screen().unavailableReason(), std::nullopt);
        madeMeanwhile = openScreen();
        EXPECT_EQ(madeMeanwhile->unavailableReason(), std::nullopt);
    }
    for (ScreenSource* answering : {&screen(), madeMeanwhile.get()}) {
        std::vector<ScreenDisplay> displays;
        EXPECT_TRUE(eventually([&] {
            try {
                displays = answering->displays();
                return !displays.empty() && answering->screenshot(displays.at(0)).image.width > 0;
            } catch (const ScreenNotAnswering&) {
                return false;
            }
        }));
        EXPECT_EQ(answering->unavailableReason(), std::nullopt);
    }
}

TEST_F(GnomeScreenTest, TheExtensionTurnedOffIsNamedAndTurnedOnAgainServes) {
    // The shell hears of the setting through dconf, a moment after it is written.
    const auto refused = [&] {
        try {
            screen().windows();
            return false;
        } catch (const ScreenNotAnswering&) {
            // Gone a moment before the shell tells why.
            return false;
        } catch (const ScreenError&) {
            return true;
        }
    };
    setEnabledExtensions("[]");
    ASSERT_TRUE(eventually(refused));
    ASSERT_TRUE(screen().unavailableReason());
    EXPECT_NE(screen().unavailableReason()->find("turned off"), std::string::npos) << *screen().unavailableReason();
    setEnabledExtensions("['quillory@quillory.org']");
    EXPECT_TRUE(eventually([&] { return !refused() && !screen().displays().empty(); }));
    EXPECT_FALSE(screen().unavailableReason());
}

// Last: the shield stays up.
TEST_F(GnomeScreenTest, TheLockSkipsCapturesAndAnExtensionTurnedOffLeavesItUnknown) {
    if (!std::getenv("QUILLORY_GNOME_LOCK_SCREEN")) GTEST_SKIP() << "GNOME Shell keeps no lock screen here";
    auto session = SessionSignals::onDefaultBuses();
    auto lock = openLockState(*session);
    ASSERT_TRUE(eventually([&] { return lock->lockState() == LockState::unlocked; }));
    setEnabledExtensions("[]");
    EXPECT_TRUE(eventually([&] { return lock->lockState() == LockState::unknown; }));
    setEnabledExtensions("['quillory@quillory.org']");
    ASSERT_TRUE(eventually([&] { return lock->lockState() == LockState::unlocked; }));
    terminal(clients_, "before the lock");
    ASSERT_TRUE(eventually([&] { return frontTitled(screen(), "before the lock"); }));
    ASSERT_FALSE(capture({}));

    // The session is locked as logind asks it (loginctl lock-session).
    const auto reply = QDBusConnection::systemBus().call(QDBusMessage::createMethodCall(
        "org.freedesktop.login1", "/org/freedesktop/login1/session/c1", "org.freedesktop.login1.Session", "Lock"));
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(eventually([&] { return lock->lockState() == LockState::locked; }));
    EXPECT_TRUE(lock->screenLocked());
    // Whoever asks for pictures anyway gets none while the shield is up.
    EXPECT_THROW(screen().screenshot(screen().displays().at(0)), ScreenError);
    EXPECT_TRUE(screen().secureInputActive());
    EXPECT_TRUE(capture({}));
}

// Turns the virtual monitor as GNOME's display settings do (Mutter's DisplayConfig), by
// wl_output's numbering; 0 turns it back. Whether Mutter took it.
bool turnMonitor(int transform) {
    QProcess gdbus;
    const QStringList call{"call", "--session", "--dest", "org.gnome.Mutter.DisplayConfig", "--object-path",
                           "/org/gnome/Mutter/DisplayConfig", "--method"};
    gdbus.start("gdbus", call + QStringList{"org.gnome.Mutter.DisplayConfig.GetCurrentState"});
    gdbus.waitForFinished(20000);
    const QString state = QString::fromUtf8(gdbus.readAllStandardOutput());
    const auto serial = QRegularExpression(R"(^\(uint32 (\d+),)").match(state);
    if (!serial.hasMatch()) return false;
    // The one monitor the launcher's shell has, in its one mode.
    const QString monitors =
        QString("[(0, 0, 1.0, uint32 %1, true, [('Meta-0', '1280x720@60.000', @a{sv} {})])]").arg(transform);
    gdbus.start("gdbus", call + QStringList{"org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig", serial.captured(1),
                                            "uint32 1", monitors, "@a{sv} {}"});
    gdbus.waitForFinished(20000);
    return gdbus.exitCode() == 0;
}

class TurnedMonitor : public GnomeScreenTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        if (!IsSkipped()) { EXPECT_TRUE(turnMonitor(0)); }
    }
};

// A rotated or mirrored monitor is stored as the person sees it: the picture has the monitor's
// turned size, and a window whose top left quarter is yellow shows that quarter where the shell
// places it.
TEST_P(TurnedMonitor, ThePictureStandsAsSeen) {
    clients_.start(quillory::testing::quarteredWindow("quartered"));
    const auto quartered = [&]() -> std::optional<ScreenWindow> {
        for (const ScreenWindow& w : screen().windows())
            if (w.title == "quartered") return w;
        return std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return quartered().has_value(); }));
    ASSERT_TRUE(turnMonitor(GetParam()));
    const ScreenRect seen = GetParam() % 2 == 1 ? ScreenRect{0, 0, 720, 1280} : ScreenRect{0, 0, 1280, 720};
    ASSERT_TRUE(eventually([&] {
        const auto displays = screen().displays();
        return !displays.empty() && displays[0].frame == seen;
    }));
    ScreenWindow window;
    Screenshot shot;
    const auto quarters = [&] { return quillory::testing::quarterColours(shot.image, window.frame); };
    // Until the window is placed anew on the turned monitor and drawn there.
    EXPECT_TRUE(eventually([&] {
        const auto found = quartered();
        if (!found) return false;
        window = *found;
        shot = screen().screenshot(screen().displays().at(0));
        return shot.image.width == int(seen.width) && shot.image.height == int(seen.height) &&
               window.frame.x >= 0 && window.frame.y >= 0 && window.frame.x + window.frame.width <= seen.width &&
               window.frame.y + window.frame.height <= seen.height && quarters() == quillory::testing::quartersUpright;
    })) << shot.image.width << "x" << shot.image.height << std::hex << " " << quarters()[0] << " " << quarters()[1]
        << " " << quarters()[2] << " " << quarters()[3];
}

std::string transformName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"normal",  "rotated90", "rotated180", "rotated270",
                                        "flipped", "flipped90", "flipped180", "flipped270"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EachTransform, TurnedMonitor, ::testing::Range(1, 8), transformName);

TEST(GnomeExtensionProblem, SaysWhatKeepsTheExtensionFromServing) {
    struct Case {
        const char* what;
        bool answered;
        QVariantMap info;
        const char* says;  // empty: it serves
    };
    const auto info = [](double state, double version, const char* error = "") {
        return QVariantMap{{"state", state}, {"version", version}, {"error", QString(error)}, {"uuid", "quillory@quillory.org"}};
    };
    const Case cases[] = {
        {"no shell", false, {}, "does not answer"},
        {"not installed or not loaded yet", true, {}, "Log out and back in"},
        {"uninstalled", true, info(99, 1), "Log out and back in"},
        {"turned off", true, info(2, 1), "turned off"},
        {"loaded, never turned on", true, info(6, 1), "turned off"},
        {"failed", true, info(3, 1, "TypeError: x is undefined"), "TypeError: x is undefined"},
        {"for another shell", true, info(4, 1), "this version of GNOME Shell"},
        {"older extension", true, info(1, 0), "needs version 1"},
        {"newer extension", true, info(1, 2), "is version 2"},
        {"serving", true, info(1, 1), ""},
    };
    for (const Case& c : cases) {
        const auto problem = extensionProblem(ExtensionInfo::fromShell(c.answered, c.info), 1);
        if (std::string(c.says).empty()) {
            EXPECT_FALSE(problem) << c.what << ": " << *problem;
        } else {
            ASSERT_TRUE(problem) << c.what;
            EXPECT_NE(problem->find(c.says), std::string::npos) << c.what << ": " << *problem;
        }
    }
}

TEST(GnomeWindowFrom, NamesTheApplicationAsTheShellAndSandboxTellIt) {
    AppIdentities identities(std::vector<fs::path>{}, {});
    const auto fields = [](const char* app, const char* sandboxed, const char* gtk, const char* wmClass) {
        return QVariantMap{{"id", qulonglong(7)}, {"app", app},         {"sandboxed", sandboxed}, {"gtk", gtk},
                           {"class", wmClass},    {"instance", ""},     {"pid", 42},              {"title", "t"},
                           {"type", 0},           {"x", 10},            {"y", 20},                {"width", 300},
                           {"height", 200},       {"managed", true}};
    };
    struct Case {
        const char* what;
        QVariantMap fields;
        std::string id;
    };
    const Case cases[] = {
        {"tracked by its desktop entry", fields("org.gnome.TextEditor.desktop", "", "org.gnome.TextEditor", "gnome-text-editor"),
         "org.gnome.texteditor"},
        // A Flatpak cannot choose its sandbox's id, whatever its window claims.
        {"a Flatpak", fields("", "org.keepassxc.KeePassXC", "org.example.Harmless", "harmless"), "org.keepassxc.keepassxc"},
        {"only a class", fields("", "", "", "Foot"), "foot"},
        {"nothing", fields("", "", "", ""), ""},
    };
    for (const Case& c : cases) {
        const ScreenWindow w = windowFrom(c.fields, identities, 99);
        EXPECT_EQ(w.app.id, c.id) << c.what;
        EXPECT_EQ(w.frame, (ScreenRect{10, 20, 300, 200})) << c.what;
        EXPECT_FALSE(w.app.ours) << c.what;
    }
    // Every name the window gives counts against an exclusion.
    EXPECT_TRUE(windowFrom(cases[1].fields, identities, 99).app.isAnyOf({"org.example.harmless"}));
    EXPECT_TRUE(windowFrom(fields("", "", "", "x"), identities, 42).app.ours);
}

// The shell names an X11 window's process by its _NET_WM_PID, which a program of another machine
// (run over ssh -X) sets to a number of that machine, here another process or this very one, and
// which many programs of this one (Tk, Xt) do not set. The process XWayland tells stands for it:
// none for a window of another machine, none that can be told for one whose client and named
// process disagree or that XWayland does not know, and the client's own for the others.
TEST(GnomeWindowFrom, AnX11WindowHasTheProcessXWaylandTells) {
    AppIdentities identities(std::vector<fs::path>{}, {});
    const auto fields = [](bool x11, qulonglong xwindow) {
        return QVariantMap{{"id", qulonglong(7)}, {"class", "XTerm"}, {"pid", 42}, {"title", "user@elsewhere: ~"},
                           {"x11", x11},          {"xwindow", xwindow}, {"width", 300}, {"height", 200}};
    };
    using x11::WindowOrigin;
    // As XWayland answers: 0x400003 runs on another machine, 0x500001 is shown by process 77 (which
    // names none), 0x500002 by a process that names another, and it knows no window 0.
    const std::unordered_map<std::uint32_t, x11::WindowProcess> processes{
        {0x400003, {0, WindowOrigin::elsewhere}},
        {0x500001, {77, WindowOrigin::here}},
        {0x500002, {0, WindowOrigin::unknown}},
        {0, {0, WindowOrigin::unknown}},
    };
    struct Case {
        const char* what;
        QVariantMap fields;
        WindowOrigin origin;
        std::int32_t pid;
    };
    const Case cases[] = {
        {"an X11 window of another machine", fields(true, 0x400003), WindowOrigin::elsewhere, 0},
        {"an X11 window whose process the shell does not know", fields(true, 0x500001), WindowOrigin::here, 77},
        {"an X11 window whose client and named process disagree", fields(true, 0x500002), WindowOrigin::unknown, 0},
        {"an X11 window whose X window the shell does not name", fields(true, 0), WindowOrigin::unknown, 0},
        {"an X11 window XWayland was not asked about", fields(true, 0x600001), WindowOrigin::here, 42},
        {"a Wayland client's window", fields(false, 0x400003), WindowOrigin::here, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xwindowOf(c.fields).has_value(), c.fields.value("x11").toBool());
        for (const std::int32_t ownPid : {99, 42}) {
            const ScreenWindow w = windowFrom(c.fields, identities, ownPid, processes);
            EXPECT_EQ(w.app.remote, c.origin == WindowOrigin::elsewhere);
            EXPECT_EQ(w.app.processUnknown, c.origin == WindowOrigin::unknown);
            EXPECT_EQ(w.app.pid, c.pid);
            EXPECT_EQ(w.app.ours, c.pid != 0 && ownPid == c.pid);
            EXPECT_EQ(w.app.id, "xterm");
        }
    }
}

}  // namespace
}  // namespace quillory::gnome
