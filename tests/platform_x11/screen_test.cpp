// The screen layer against a real X server: the launcher's Xvfb (2560x1440) with openbox.
#include "platform/x11/x11_screen.h"

#include "core/capture/capture_rules.h"
#include "prompt_steps.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <poll.h>
#include <xcb/xcb.h>
#include <unistd.h>

namespace quillory::x11 {
namespace {

using namespace quillory::testing;

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb)";
        X11ScreenOptions options;
        options.identities = identities_;
        screen_ = openScreen(options);
        ASSERT_FALSE(screen_->unavailableReason()) << *screen_->unavailableReason();
    }

    ScreenDisplay display() { return screen_->displays().at(0); }

    // x_client windows, activated through the window manager.
    PromptWorld promptWorld() {
        return {*screen_,
                [this](const XClient& client, const std::string&) {
                    activate(client.id());
                    ASSERT_TRUE(waitUntil([&] {
                        const auto front = screen_->frontWindow();
                        return front && front->id == client.id();
                    }));
                },
                [](const std::vector<std::string>& arguments) { return std::make_unique<XClient>(arguments); }};
    }

    // The colour at root position (x, y) of a screenshot of `display` (scaled to the picture).
    static std::vector<int> colourAt(const ScreenImage& image, const ScreenDisplay& display, int x, int y) {
        const auto* p = pixelAt(image, int((x - display.frame.x) * image.width / display.frame.width),
                                int((y - display.frame.y) * image.height / display.frame.height));
        return {p[2], p[1], p[0]};
    }

    std::shared_ptr<AppIdentities> identities_ =
        std::make_shared<AppIdentities>(std::vector<std::filesystem::path>{}, std::vector<std::string>{});
    std::unique_ptr<ScreenSource> screen_;
};

TEST_F(Screen, TheWholeScreenIsOnePrimaryDisplay) {
    const auto displays = screen_->displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].frame, (ScreenRect{0, 0, 2560, 1440}));
    EXPECT_TRUE(displays[0].primary);
    EXPECT_FALSE(displays[0].name.empty());
}


TEST_F(Screen, ListsWindowsFrontToBackWithTheirOwners) {
    Xterm alpha("Alpha", "alpha notes", "#204080");
    Xterm beta("Beta", "beta \xE2\x80\x94 report", "#802040");
    const ScreenWindow a = alpha.waitForWindow(*screen_);
    const ScreenWindow b = beta.waitForWindow(*screen_);

    EXPECT_EQ(a.app.id, "alpha");
    EXPECT_EQ(a.app.name, "Alpha");
    EXPECT_EQ(a.app.pid, alpha.pid());
    EXPECT_FALSE(a.app.ours);
    EXPECT_EQ(a.title, "alpha notes");
    EXPECT_EQ(b.title, "beta \xE2\x80\x94 report");

    for (const auto& [front, back] : {std::pair{a.id, b.id}, std::pair{b.id, a.id}}) {
        activate(front);
        const auto windows = screen_->windows();
        std::vector<std::uint32_t> order;
        for (const auto& w : windows)
            if (w.id == a.id || w.id == b.id) order.push_back(w.id);
        EXPECT_EQ(order, (std::vector<std::uint32_t>{front, back}));
        EXPECT_EQ(windows.front().id, front) << "the active window is in front of every other";
        const auto frontWindow = screen_->frontWindow();
        ASSERT_TRUE(frontWindow);
        EXPECT_EQ(frontWindow->id, front);
    }
}

TEST_F(Screen, WindowFramesIncludeTheDecorations) {
    Xterm alpha("Alpha", "framed", "#204080");
    const ScreenWindow window = alpha.waitForWindow(*screen_);
    moveWindow(window.id, 300, 200);
    const auto moved = findWindow(screen_->windows(), window.id);
    ASSERT_TRUE(moved);
    // The client area sits at the requested place; openbox draws a title bar above it.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* origin = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window.id, root, 0, 0), nullptr);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window.id), nullptr);
    const ScreenRect client{double(origin->dst_x), double(origin->dst_y), double(geometry->width), double(geometry->height)};
    std::free(origin);
    std::free(geometry);
    xcb_disconnect(c);

    EXPECT_LT(moved->frame.y, client.y);
    EXPECT_GT(moved->frame.height, client.height);
    EXPECT_LE(moved->frame.x, client.x);
    EXPECT_GE(moved->frame.x + moved->frame.width, client.x + client.width);
    EXPECT_GE(moved->frame.y + moved->frame.height, client.y + client.height);
}

// A program in a PID namespace of its own, as sandboxes run them, names its process in its
// window by the number it has there; the process the X server sees is the one to ask about it.
TEST_F(Screen, AWindowOfASandboxedProgramNamesItsProcessAsThisMachineNumbersIt) {
    ChildProcess sandbox({"bwrap", "--unshare-pid", "--die-with-parent", "--dev-bind", "/", "/", "xterm", "-class",
                          "Sandboxed", "-title", "sandboxed", "-e", "sh", "-c", "sleep 600"});
    std::optional<ScreenWindow> window;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& w : screen_->windows())
            if (w.app.id == "sandboxed") window = w;
        return window.has_value();
    }));
    // bwrap, its init in the new namespace, then the program.
    const auto childOf = [](pid_t pid) {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t child = 0;
        children >> child;
        return child;
    };
    const pid_t program = childOf(childOf(sandbox.pid()));
    ASSERT_GT(program, 0);
    EXPECT_EQ(window->app.pid, program);
    EXPECT_FALSE(window->app.ours);
}

// Many programs name no process in their windows (Xt and Xlib ones, Tk, window-less helpers'
// pop-ups); the X server knows the local process behind each client. A window of another
// machine (a program run over ssh -X) comes through the local ssh, or another forwarder, which
// speaks X for it without an X library of its own: it names no local process, whatever it names
// (another machine, a number that is some process here, this machine's name, or nothing). A
// window whose client and named process disagree is of no process that can be told.
TEST_F(Screen, AWindowIsOwnedByItsClientsProcessUnlessItRunsOnAnotherMachine) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string self = std::to_string(getpid());
    PipedProgram forwarder({QUILLORY_X_FORWARDER});
    const std::string line = forwarder.readLine(std::chrono::minutes(1));
    ASSERT_EQ(line.rfind("display ", 0), 0u) << "the forwarder did not start";
    const std::string forwarded = line.substr(8);
    using x11::WindowOrigin;
    struct Case {
        const char* what;
        bool forwarded;
        std::vector<std::string> arguments;
        WindowOrigin origin;  // here: the process of x_client itself
    };
    const Case cases[] = {
        {"naming no process", false, {}, WindowOrigin::here},
        {"naming no process, on this machine", false, {"--machine", host}, WindowOrigin::here},
        {"naming itself under an old name of this machine", false, {"--machine", "before-the-rename", "--pid", "self"},
         WindowOrigin::here},
        {"of another machine, naming a number that is a process here", false,
         {"--machine", "elsewhere.example", "--pid", self}, WindowOrigin::elsewhere},
        {"of another machine, naming no process", false, {"--machine", "elsewhere.example"}, WindowOrigin::elsewhere},
        {"naming another process under this machine's name", false, {"--machine", host, "--pid", self},
         WindowOrigin::unknown},
        {"forwarded, naming this machine's name and a process here", true, {"--machine", host, "--pid", self},
         WindowOrigin::elsewhere},
        {"forwarded, naming nothing", true, {}, WindowOrigin::elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments{"--class", "Remote", "--title", c.what};
        if (c.forwarded) arguments.insert(arguments.end(), {"--display", forwarded});
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        XClient client(arguments);
        std::optional<ScreenWindow> window;
        ASSERT_TRUE(waitUntil([&] { return (window = findWindow(screen_->windows(), client.id())).has_value(); }));
        EXPECT_EQ(window->app.pid, c.origin == WindowOrigin::here ? client.pid() : 0);
        EXPECT_EQ(window->app.remote, c.origin == WindowOrigin::elsewhere);
        EXPECT_EQ(window->app.processUnknown, c.origin == WindowOrigin::unknown);
        EXPECT_FALSE(window->app.ours);
    }
}

// The machine renamed while the program runs (as DHCP may rename it): a window opened since,
// naming the new name and no process, is of this machine, once its name is read again.
TEST_F(Screen, AWindowNamingTheMachinesNewNameIsOfThisMachine) {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWUTS) != 0) GTEST_SKIP() << "needs to rename the machine (root)";
    char before[256] = {};
    ASSERT_EQ(gethostname(before, sizeof before - 1), 0);
    {
        XClient old({"--class", "Remote", "--title", "under the old name", "--machine", before});
        std::optional<ScreenWindow> window;
        ASSERT_TRUE(waitUntil([&] { return (window = findWindow(screen_->windows(), old.id())).has_value(); }));
        EXPECT_FALSE(window->app.remote);
    }
    const std::string renamed = std::string("renamed-") + std::to_string(getpid());
    ASSERT_EQ(sethostname(renamed.data(), renamed.size()), 0);
    // The tests after this one run under the name they began with.
    struct Restore {
        const char* name;
        ~Restore() { sethostname(name, std::strlen(name)); }
    } restore{before};
    XClient client({"--class", "Remote", "--title", "under the new name", "--machine", renamed});
    std::optional<ScreenWindow> window;
    ASSERT_TRUE(waitUntil([&] { return (window = findWindow(screen_->windows(), client.id())).has_value(); }));
    EXPECT_FALSE(window->app.remote);
    EXPECT_EQ(window->app.pid, client.pid());
}

TEST_F(Screen, MinimisedWindowsAreNotOnScreen) {
    Xterm alpha("Alpha", "minimised", "#204080");
    const ScreenWindow window = alpha.waitForWindow(*screen_);
    ASSERT_EQ(run({"xdotool", "windowminimize", "--sync", std::to_string(window.id)}), 0);
    EXPECT_TRUE(waitUntil([&] { return !findWindow(screen_->windows(), window.id); }));
    activate(window.id);
    EXPECT_TRUE(waitUntil([&] { return findWindow(screen_->windows(), window.id).has_value(); }));
}

TEST_F(Screen, ApplicationsAreNamedByTheirDesktopEntries) {
    const auto folder = std::filesystem::path(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "/tmp") /
                        ("quillory-screen-apps-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "org.example.Notes.desktop")
        << "[Desktop Entry]\nType=Application\nName=Example Notes\nStartupWMClass=NotesWin\n";
    X11ScreenOptions options;
    options.identities = std::make_shared<AppIdentities>(std::vector{folder}, std::vector<std::string>{});
    auto screen = openScreen(options);

    Xterm notes("NotesWin", "shopping list", "#204080");
    std::optional<ScreenWindow> found;
    waitUntil([&] {
        for (const auto& w : screen->windows())
            if (w.app.pid == notes.pid()) found = w;
        return found.has_value();
    });
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->app.id, "org.example.Notes");
    EXPECT_EQ(found->app.name, "Example Notes");
}

TEST_F(Screen, ScreenshotShowsTheWindowsAtMost2048Wide) {
    Xterm red("Painter", "red", "#c83214", "sleep 600", "80x24");
    const ScreenWindow window = red.waitForWindow(*screen_);
    moveWindow(window.id, 600, 400);
    activate(window.id);
    const auto frame = findWindow(screen_->windows(), window.id)->frame;
    // The pointer rests over the window: it must not show in the picture.
    const int x = int(frame.x + frame.width / 2), y = int(frame.y + frame.height * 2 / 3);
    ASSERT_EQ(run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}), 0);

    const ScreenDisplay d = display();
    const ScreenImage image = screen_->screenshot(d).image;
    EXPECT_EQ(image.width, 2048);
    EXPECT_EQ(image.height, 1152);
    EXPECT_EQ(image.stride, std::size_t(2048 * 4));
    for (int dy = -8; dy <= 8; dy += 2)
        for (int dx = -8; dx <= 8; dx += 2)
            EXPECT_EQ(colourAt(image, d, x + dx, y + dy), (std::vector<int>{0xc8, 0x32, 0x14})) << dx << "," << dy;

    // The plain request gives the same picture as shared memory.
    X11ScreenOptions plain;
    plain.sharedMemory = false;
    plain.identities = identities_;
    const ScreenImage again = openScreen(plain)->screenshot(d).image;
    EXPECT_EQ(again.width, image.width);
    EXPECT_TRUE(again.pixels == image.pixels);
}

TEST_F(Screen, OurOwnWindowsArePaintedOverWhereVisible) {
    Xterm red("Painter", "red", "#c83214", "sleep 600", "40x10");
    const ScreenWindow xterm = red.waitForWindow(*screen_);
    OwnWindow popup({1800, 900, 300, 200}, 0x00ff00, /*managed=*/false);
    OwnWindow managed({200, 200, 500, 400}, 0x00ff00, /*managed=*/true);
    std::optional<ScreenWindow> ours;
    ASSERT_TRUE(waitUntil([&] { return (ours = findWindow(screen_->windows(), managed.id())).has_value(); }));
    EXPECT_TRUE(ours->app.ours);
    EXPECT_EQ(ours->app.pid, getpid());
    // The xterm covers the top-left corner of our window: that part is the xterm's to show.
    moveWindow(xterm.id, ours->frame.x - 100, ours->frame.y - 100);
    activate(xterm.id);
    const auto xtermFrame = findWindow(screen_->windows(), xterm.id)->frame;
    ASSERT_GT(xtermFrame.x + xtermFrame.width, ours->frame.x + 50);
    ASSERT_GT(xtermFrame.y + xtermFrame.height, ours->frame.y + 50);

    const ScreenDisplay d = display();
    const ScreenImage image = screen_->screenshot(d).image;
    const std::vector<int> cover{ScreenSource::coverRed, ScreenSource::coverGreen, ScreenSource::coverBlue};
    const ScreenRect& f = ours->frame;
    EXPECT_EQ(colourAt(image, d, f.x + f.width - 20, f.y + f.height - 20), cover) << "our window's body";
    EXPECT_EQ(colourAt(image, d, f.x + f.width - 20, f.y + 3), cover) << "our window's title bar";
    EXPECT_EQ(colourAt(image, d, f.x + 30, f.y + 30), (std::vector<int>{0xc8, 0x32, 0x14})) << "the xterm above it";
    EXPECT_EQ(colourAt(image, d, 1950, 1000), cover) << "our unmanaged popup";
}

TEST_F(Screen, SecureInputIsSeenWhileAnotherClientHoldsTheKeyboard) {
    EXPECT_FALSE(screen_->secureInputActive());
    // A password prompt grabs the keyboard from a connection of its own.
    KeyboardGrab prompt;
    ASSERT_TRUE(prompt.held());
    EXPECT_TRUE(screen_->secureInputActive());
    EXPECT_TRUE(screen_->secureInputActive()) << "the probe must not take the grab away";
    prompt.release();
    EXPECT_FALSE(screen_->secureInputActive());
}

TEST_F(Screen, AMenuOfTheActiveApplicationIsNoSecureInput) {
    PromptWorld world = promptWorld();
    expectMenuSteps(world);
}

TEST_F(Screen, APromptIsSecureInputForAsLongAsItIsUpAndInFront) {
    PromptWorld world = promptWorld();
    expectPromptSteps(world);
}

// A probe that took the keyboard for a moment would make the focused window lose and regain
// focus at every capture (a text field's caret and highlight flicker).
TEST_F(Screen, TheFocusedWindowDoesNotNoticeTheProbe) {
    TestWindow field({{300, 300, 400, 200}, 0x204080, true, "editor", "Editor", "notes", false});
    activate(field.id());
    ASSERT_EQ(inputFocus(), field.id());
    EXPECT_EQ(focusEventsDuring(field.id(), [&] {
                  for (int i = 0; i < 5; ++i) EXPECT_FALSE(screen_->secureInputActive());
              }),
              0);
}

TEST_F(Screen, KeysTypedWhileTheProbeRunsAllArrive) {
    const auto file = std::filesystem::temp_directory_path() / ("quillory-typed-" + std::to_string(getpid()));
    std::filesystem::remove(file);
    Xterm typist("Typist", "typist", "#204080", "cat > " + file.string(), "100x20");
    activate(typist.waitForWindow(*screen_).id);

    // 2,000 characters of letters, digits, shifted symbols and spaces, in lines of 50.
    std::string typed;
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?()-+=";
    std::uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        typed += alphabet[(seed >> 16) % alphabet.size()];
        if (i % 50 == 49) typed += '\n';
    }

    std::atomic<bool> typing = true;
    std::atomic<int> probes = 0;
    std::thread prober([&] {
        while (typing) {
            screen_->secureInputActive();
            ++probes;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const int status = run({"xdotool", "type", "--delay", "1", typed});
    std::string arrived;
    waitUntil([&] {
        std::ifstream in(file);
        arrived.assign(std::istreambuf_iterator<char>(in), {});
        return arrived.size() >= typed.size();
    });
    typing = false;
    prober.join();
    std::filesystem::remove(file);

    ASSERT_EQ(status, 0);
    EXPECT_GT(probes.load(), 1) << "the probe ran while keys were typed";
    EXPECT_EQ(arrived, typed);
}

// The parent of `window` now; none once it is gone.
std::optional<std::uint32_t> parentOf(std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    const std::optional<std::uint32_t> parent = tree ? std::optional<std::uint32_t>(tree->parent) : std::nullopt;
    const std::uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::free(tree);
    xcb_disconnect(c);
    if (parent == root) return std::nullopt;
    return parent;
}

// A program may map a window whose hints say it starts withdrawn, as a dock application's does:
// openbox takes it into its dock, a window of openbox's own that names nobody, as large as the
// window it holds. The tests' desktop keeps its dock off the screen: nothing there keeps a
// capture out.
TEST_F(Screen, AWindowTakenIntoTheDockLeavesNothingOnScreenThatNamesNobody) {
    XClient docked({"--withdrawn", "--rect", "0,0,2560,1440", "--class", "Docked", "--title", "docked"});
    ASSERT_TRUE(waitUntil([&] { return parentOf(docked.id()).has_value(); })) << "the dock did not take the window";
    const auto windows = screen_->windows();
    std::string listed;
    for (const ScreenWindow& w : windows)
        listed += "\n  \"" + w.title + "\" of " + w.app.id + " at " + std::to_string(int(w.frame.x)) + "," +
                  std::to_string(int(w.frame.y)) + " " + std::to_string(int(w.frame.width)) + "x" +
                  std::to_string(int(w.frame.height));
    EXPECT_EQ(CaptureRules::checkWindows(windows, display(), {}, screen_->ownWindows()), std::nullopt) << listed;
}

TEST_F(Screen, DisplayIsAwakeWithoutPowerManagement) {
    // Xvfb has no DPMS extension: no way to sleep means awake.
    EXPECT_FALSE(screen_->displayAsleep());
}

TEST_F(Screen, WatcherReportsApplicationSwitchesNotWindowChanges) {
    Xterm alpha1("Alpha", "alpha one", "#204080");
    Xterm alpha2("Alpha", "alpha two", "#204080");
    Xterm beta("Beta", "beta", "#802040");
    const auto a1 = alpha1.waitForWindow(*screen_).id;
    const auto a2 = alpha2.waitForWindow(*screen_).id;
    const auto b = beta.waitForWindow(*screen_).id;
    activate(b);

    X11ScreenOptions options;
    options.identities = identities_;
    auto watcher = openAppSwitchWatcher(options);
    std::mutex mutex;
    std::vector<ScreenApp> reports;
    const auto token = watcher->addObserver([&](const ScreenApp& app) {
        std::lock_guard lock(mutex);
        reports.push_back(app);
    });
    auto reported = [&](std::size_t n) {
        return waitUntil([&] {
            std::lock_guard lock(mutex);
            return reports.size() >= n;
        });
    };

    activate(a1);
    ASSERT_TRUE(reported(1));
    activate(a2);  // another window of the same application: no switch
    activate(b);
    ASSERT_TRUE(reported(2));
    OwnWindow own({100, 100, 200, 200}, 0x00ff00, /*managed=*/true);
    activate(own.id());
    ASSERT_TRUE(reported(3));
    watcher->removeObserver(token);

    std::lock_guard lock(mutex);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].id, "alpha");
    EXPECT_EQ(reports[0].pid, alpha1.pid());
    EXPECT_EQ(reports[1].id, "beta");
    EXPECT_EQ(reports[1].name, "Beta");
    EXPECT_TRUE(reports[2].ours);
    EXPECT_FALSE(reports[1].ours);
}

// A server of another kind: 10 bits per colour (depth 30) and no window manager.
TEST(ScreenOfAnotherKind, DeepColourIsReadAndWindowsAreFoundWithoutAWindowManager) {
    PrivateXvfb xvfb("320x200x30");
    ASSERT_FALSE(xvfb.name().empty()) << "Xvfb at depth 30 did not start";
    const std::string& name = xvfb.name();

    xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ASSERT_EQ(root->root_depth, 30);
    xcb_disconnect(c);
    // 200, 50, 20 in 10 bits a channel, red in the high bits.
    auto tenBits = [](std::uint32_t v) { return v * 1023 / 255; };
    const std::uint32_t pixel = tenBits(200) << 20 | tenBits(50) << 10 | tenBits(20);
    char colour[16];
    std::snprintf(colour, sizeof colour, "%x", pixel);
    const XClient deep({"--display", name, "--instance", "deep", "--class", "Deep", "--rect", "40,30,100,80", "--colour",
                        colour});
    const xcb_window_t window = deep.id();

    X11ScreenOptions options;
    options.display = name;
    options.identities = std::make_shared<AppIdentities>(std::vector<std::filesystem::path>{}, std::vector<std::string>{});
    auto screen = openScreen(options);
    ASSERT_FALSE(screen->unavailableReason());
    const ScreenImage image = screen->screenshot(screen->displays().at(0)).image;
    ASSERT_EQ(image.width, 320);
    const auto* p = pixelAt(image, 90, 70);
    EXPECT_EQ((std::vector<int>{p[2], p[1], p[0]}), (std::vector<int>{200, 50, 20}));

    const auto windows = screen->windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].id, window);
    EXPECT_EQ(windows[0].app.id, "deep");
    EXPECT_EQ(windows[0].frame, (ScreenRect{40, 30, 100, 80}));
    EXPECT_FALSE(screen->frontWindow()) << "nothing says which window is active";
}

TEST(ScreenWithoutDisplay, SaysWhyRecordingIsNotPossible) {
    const char* savedDisplay = std::getenv("DISPLAY");
    const std::string saved = savedDisplay ? savedDisplay : "";
    struct Case {
        const char* displayVariable;  // null: unset
        const char* wayland;
        const char* sessionType;
        const char* display;          // asked for by name
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "wayland-0", nullptr, nullptr, "Wayland"},
        {saved.c_str(), "wayland-0", "wayland", nullptr, "Wayland"},  // a compatibility X server
        {nullptr, nullptr, nullptr, nullptr, "no X11 display was found"},
        {nullptr, nullptr, nullptr, ":987", "\":987\" cannot be reached"},
        {":986", nullptr, "x11", nullptr, "\":986\" cannot be reached"},
    };
    for (const auto& c : cases) {
        auto set = [](const char* name, const char* value) { value ? ::setenv(name, value, 1) : ::unsetenv(name); };
        set("DISPLAY", c.displayVariable);
        set("WAYLAND_DISPLAY", c.wayland);
        set("XDG_SESSION_TYPE", c.sessionType);
        X11ScreenOptions options;
        if (c.display) options.display = c.display;
        auto screen = openScreen(options);
        const auto reason = screen->unavailableReason();
        ASSERT_TRUE(reason) << c.expected;
        EXPECT_NE(reason->find(c.expected), std::string::npos) << *reason;
        EXPECT_TRUE(screen->displays().empty());
        EXPECT_TRUE(screen->windows().empty());
        EXPECT_FALSE(screen->frontWindow());
        EXPECT_FALSE(screen->secureInputActive());
        EXPECT_FALSE(screen->displayAsleep());
        try {
            screen->screenshot({});
            ADD_FAILURE() << "a screenshot without a display";
        } catch (const ScreenError& error) {
            EXPECT_EQ(error.what(), *reason);
        }
        auto watcher = openAppSwitchWatcher(options);
        watcher->removeObserver(watcher->addObserver([](const ScreenApp&) {}));
    }
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
    if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace quillory::x11
