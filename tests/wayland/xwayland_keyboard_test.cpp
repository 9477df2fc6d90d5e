// XWayland's keyboard as the Wayland screen asks it, in the launcher's headless Sway with
// XWayland: an X11 client that holds it, as a password prompt does (GnuPG's GTK 2 prompt),
// is secure input, and such a prompt stays so while it is up and in front; a menu of the active
// X11 application is not, unless the prompt holding the keyboard opened it; the focused window
// notices nothing of the question; and XWayland is never started, nor kept running, to be asked.
#include "platform/wayland/wayland_screen.h"
#include "platform/x11/display_socket.h"
#include "platform/x11/xwayland.h"

#include "core/unique_fd.h"
#include "prompt_steps.h"
#include "wayland/sway_clients.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <iterator>
#include <sstream>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quillory::wayland {
namespace {

using namespace std::chrono_literals;
using quillory::testing::eventually;
using quillory::testing::swaymsg;
using quillory::testing::XClient;

// The XWayland of this session (serving $DISPLAY); 0 while none runs.
pid_t sessionXwayland() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string folder = entry.path().string();
        std::ifstream comm(folder + "/comm");
        std::string name;
        if (!std::getline(comm, name) || name != "Xwayland") continue;
        std::ifstream cmdline(folder + "/cmdline", std::ios::binary);
        const std::string arguments{std::istreambuf_iterator<char>(cmdline), {}};
        if (arguments.find(std::string(1, '\0') + display + '\0') != std::string::npos)
            return pid_t(std::stol(entry.path().filename().string()));
    }
    return 0;
}

// An XWayland of the test's own, a client of the session's compositor, run as a desktop runs
// it: on a display whose socket the test holds for it, taken at the first number that other
// servers left free, so that it ends and comes back on the same display while others start and
// end beside it. The socket is an abstract one, which XCB tries first and other servers find
// taken: nothing of it stays on disk, or running, however the test ends.
class OwnXwayland {
public:
    // `program`: what runs as XWayland (a link named Xwayland to a stand-in, say), given
    // `options` besides those of every run.
    explicit OwnXwayland(std::string program = "Xwayland", std::vector<std::string> options = {})
        : program_(std::move(program)), options_(std::move(options)) {
        for (int number = 0; number < 256 && !socket_; ++number) {
            // A number another server holds, or held and left its lock behind, is not taken.
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            const x11::DisplaySocket address(number, true);
            socket_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (socket_ && ::bind(socket_.get(), address.get(), address.length) == 0 && ::listen(socket_.get(), 16) == 0)
                display_ = ":" + std::to_string(number);
            else
                socket_.reset();
        }
    }
    ~OwnXwayland() { end(); }
    OwnXwayland(const OwnXwayland&) = delete;
    OwnXwayland& operator=(const OwnXwayland&) = delete;

    // ":N"; empty when no display could be held.
    const std::string& display() const { return display_; }

    // Starts XWayland on the display; true once it says it serves.
    bool start() {
        int ready[2];
        if (display_.empty() || ::pipe2(ready, O_CLOEXEC) != 0) return false;
        UniqueFd readEnd(ready[0]), writeEnd(ready[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Kept open in XWayland (the same number clears close-on-exec).
        for (const int fd : {socket_.get(), writeEnd.get()}) posix_spawn_file_actions_adddup2(&actions, fd, fd);
        // Its desktop's window manager stays connected, and so the server never resets between
        // its other clients: without one, it must not.
        std::vector<std::string> arguments{"Xwayland",  display_,   "-rootless",
                                           "-noreset",  "-listenfd", std::to_string(socket_.get()),
                                           "-displayfd", std::to_string(writeEnd.get())};
        arguments.insert(arguments.end(), options_.begin(), options_.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int failed = posix_spawnp(&server_, program_.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            server_ = 0;
            return false;
        }
        writeEnd.reset();
        // It writes its display's number and then the end of the line once it serves (closed
        // before the end, the pipe would end it); it ended when the pipe closes first.
        for (char c = 0; c != '\n';) {
            const ssize_t got = ::read(readEnd.get(), &c, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
        }
        return true;
    }

    // Stops it where it is, so that it takes no client (as one whose desktop went away), or lets
    // it go on.
    void stop(bool stopped) {
        if (server_ > 0) ::kill(server_, stopped ? SIGSTOP : SIGCONT);
    }

    // Ends it as a desktop ends it, and waits until it has ended.
    void end() {
        if (server_ <= 0) return;
        ::kill(server_, SIGTERM);
        ::kill(server_, SIGCONT);
        // Killed should it not end within a minute.
        for (int tenth = 0; tenth < 600; ++tenth) {
            if (::waitpid(server_, nullptr, WNOHANG) == server_) {
                server_ = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(server_, SIGKILL);
        ::waitpid(server_, nullptr, 0);
        server_ = 0;
    }

private:
    std::string program_;
    std::vector<std::string> options_;
    std::string display_;
    UniqueFd socket_;
    pid_t server_ = 0;
};

// The stand-in for an XWayland that stopped answering once reached (silent_x_server.py, on the
// launcher's path), as a link named Xwayland in a folder of its own.
class SilentXwayland {
public:
    SilentXwayland() {
        const std::string script = QUILLORY_SILENT_X_SERVER;
        std::string found;
        std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
        for (std::string folder; std::getline(path, folder, ':') && found.empty();)
            if (::access((folder + '/' + script).c_str(), X_OK) == 0) found = folder + '/' + script;
        char folder[] = "/tmp/quillory-silent-XXXXXX";
        if (found.empty() || !::mkdtemp(folder)) return;
        folder_ = folder;
        std::error_code error;
        std::filesystem::create_symlink(found, folder_ / "Xwayland", error);
        if (!error) program_ = (folder_ / "Xwayland").string();
    }
    ~SilentXwayland() {
        std::error_code error;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
    }
    // The link; empty when the stand-in was not found.
    const std::string& program() const { return program_; }

private:
    std::filesystem::path folder_;
    std::string program_;
};

class XwaylandKeyboardTest : public quillory::testing::SwayWithXwayland {
protected:
    // An X11 window titled `title`, once Sway shows it in front.
    std::unique_ptr<XClient> open(const std::string& windowClass, const std::string& title) {
        auto client = std::make_unique<XClient>(std::vector<std::string>{"--class", windowClass, "--title", title});
        EXPECT_TRUE(inFront(title));
        return client;
    }

    // x_client windows, brought to the front by Sway.
    quillory::testing::PromptWorld promptWorld() {
        return {*screen_,
                [this](const XClient& client, const std::string& title) {
                    swaymsg("[id=" + std::to_string(client.id()) + "] focus");
                    ASSERT_TRUE(inFront(title));
                },
                [](const std::vector<std::string>& arguments) { return std::make_unique<XClient>(arguments); }};
    }

    bool inFront(const std::string& title) {
        return eventually([&] {
            const auto front = screen_->frontWindow();
            return front && front->title == title;
        });
    }
};

TEST_F(XwaylandKeyboardTest, SecureInputIsSeenWhileAnX11ClientHoldsTheKeyboard) {
    const auto prompt = open("Prompt", "passphrase");
    EXPECT_FALSE(screen_->secureInputActive());
    ASSERT_EQ(prompt->command("grab"), "grabbed");
    EXPECT_TRUE(screen_->secureInputActive());
    EXPECT_TRUE(screen_->secureInputActive()) << "the question must not take the keyboard away";
    ASSERT_EQ(prompt->command("release"), "released");
    EXPECT_FALSE(screen_->secureInputActive());
}

TEST_F(XwaylandKeyboardTest, AMenuOfTheActiveX11ApplicationIsNoSecureInput) {
    quillory::testing::PromptWorld world = promptWorld();
    quillory::testing::expectMenuSteps(world);
}

// A GTK 2 prompt under XWayland lets the keyboard go as its own menu closes (Escape), and stays up
// with its passphrase field focused.
TEST_F(XwaylandKeyboardTest, APromptIsSecureInputForAsLongAsItIsUpAndInFront) {
    quillory::testing::PromptWorld world = promptWorld();
    quillory::testing::expectPromptSteps(world);
}

// An XWayland that runs but takes no new client (a desktop that went away leaves one so, stopped
// here) cannot be asked: the question gives up on it rather than wait for ever, and takes it for
// one whose keyboard may be held.
TEST_F(XwaylandKeyboardTest, AnXWaylandThatTakesNoClientCannotBeAsked) {
    OwnXwayland server;
    ASSERT_FALSE(server.display().empty()) << "no X display is free";
    ASSERT_TRUE(server.start());
    x11::Xwayland xwayland(server.display());
    EXPECT_FALSE(xwayland.keyboardHeld());
    EXPECT_EQ(xwayland.trouble(), std::nullopt);
    server.stop(true);
    EXPECT_TRUE(xwayland.keyboardHeld());
    EXPECT_EQ(xwayland.trouble(), XwaylandTrouble::silent);
    // Asked again at once, and answered once it goes on.
    EXPECT_TRUE(xwayland.keyboardHeld());
    server.stop(false);
    EXPECT_FALSE(xwayland.keyboardHeld());
    EXPECT_EQ(xwayland.trouble(), std::nullopt);
}

// An XWayland that stops answering once a question reached it (stopped, or hung, between taking
// the connection and answering its requests): every question is bounded, not just the first
// connection, and one that goes unanswered counts as one whose keyboard may be held and whose
// windows' processes cannot be told.
TEST_F(XwaylandKeyboardTest, AnXWaylandThatStopsAnsweringOnceReachedIsGivenUpOn) {
    const SilentXwayland silent;
    ASSERT_FALSE(silent.program().empty()) << "the stand-in for XWayland is missing";
    OwnXwayland server(silent.program());
    ASSERT_FALSE(server.display().empty()) << "no X display is free";
    ASSERT_TRUE(server.start());
    x11::Xwayland xwayland(server.display());
    const auto askedInTime = [&](const std::function<void()>& question) {
        // Asked on a thread of its own, so that one that waits for ever does not hold the test:
        // ending the server then ends it.
        std::promise<void> asked;
        std::future<void> done = asked.get_future();
        std::thread asking([&] {
            question();
            asked.set_value();
        });
        const bool inTime = done.wait_for(60s) == std::future_status::ready;
        if (!inTime) server.end();
        asking.join();
        return inTime;
    };
    bool held = false;
    ASSERT_TRUE(askedInTime([&] { held = xwayland.keyboardHeld(); })) << "the question waited for ever";
    EXPECT_TRUE(held);
    EXPECT_EQ(xwayland.trouble(), XwaylandTrouble::silent);
    std::unordered_map<std::uint32_t, x11::WindowProcess> processes;
    ASSERT_TRUE(askedInTime([&] { processes = xwayland.processes({0x200001}); })) << "the question waited for ever";
    EXPECT_EQ(processes[0x200001].origin, x11::WindowOrigin::unknown);
    EXPECT_EQ(xwayland.trouble(), XwaylandTrouble::silent);
}

// An Xauthority file as xauth writes it, holding `cookie` for any display of any machine.
void writeAuthority(const std::filesystem::path& file, const std::string& cookie) {
    const auto counted = [](const std::string& text) {
        return std::string{char(text.size() >> 8), char(text.size() & 0xff)} + text;
    };
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << std::string{'\xff', '\xff'} << counted("") << counted("") << counted("MIT-MAGIC-COOKIE-1") << counted(cookie);
}

// A desktop that starts XWayland with an authorization file of its own (GNOME, KDE Plasma) may
// not give it to the program (DISPLAY without XAUTHORITY): the one XWayland was started with is
// offered. Where none that it takes is found, it is one that does not let the program in, and
// never one whose keyboard a password prompt holds.
TEST_F(XwaylandKeyboardTest, AnXWaylandThatWantsAnAuthorizationIsOfferedTheOneItWasStartedWith) {
    char folder[] = "/tmp/quillory-authority-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    const std::filesystem::path authority = std::filesystem::path(folder) / "Xauthority";
    writeAuthority(authority, std::string(16, '\x5a'));
    const std::string given = std::getenv("XAUTHORITY") ? std::getenv("XAUTHORITY") : "";
    ::unsetenv("XAUTHORITY");
    {
        OwnXwayland server("Xwayland", {"-auth", authority.string()});
        ASSERT_FALSE(server.display().empty()) << "no X display is free";
        ASSERT_TRUE(server.start());
        x11::Xwayland xwayland(server.display());
        EXPECT_FALSE(xwayland.keyboardHeld());
        EXPECT_EQ(xwayland.trouble(), std::nullopt);
        // Its file now holds another authorization than the one it takes. The server reads the
        // file again whenever its time of change moves on, so that time is kept as it was.
        const auto changed = std::filesystem::last_write_time(authority);
        writeAuthority(authority, std::string(16, '\x33'));
        std::filesystem::last_write_time(authority, changed);
        x11::Xwayland refused(server.display());
        EXPECT_TRUE(refused.keyboardHeld());
        EXPECT_EQ(refused.trouble(), XwaylandTrouble::refused);
    }
    if (!given.empty()) ::setenv("XAUTHORITY", given.c_str(), 1);
    std::filesystem::remove_all(folder);
}

// Started without DISPLAY (as a service or a script may start it), the program finds the
// XWayland that its compositor runs, and asks it as it asks the one DISPLAY names.
TEST_F(XwaylandKeyboardTest, WithoutDisplayTheCompositorsXWaylandIsAsked) {
    const auto prompt = open("Prompt", "a prompt of this session");
    const std::string display = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    x11::Xwayland xwayland;
    ::setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(xwayland.keyboardHeld());
    ASSERT_EQ(prompt->command("grab"), "grabbed");
    EXPECT_TRUE(xwayland.keyboardHeld());
    EXPECT_EQ(xwayland.trouble(), std::nullopt);
    const auto processes = xwayland.processes({prompt->id()});
    EXPECT_EQ(processes.at(prompt->id()), (x11::WindowProcess{prompt->pid(), x11::WindowOrigin::here}));
    ASSERT_EQ(prompt->command("release"), "released");
    EXPECT_FALSE(xwayland.keyboardHeld());
}

// A question that took the keyboard for a moment would make the focused window lose and regain
// the focus at every capture.
TEST_F(XwaylandKeyboardTest, TheFocusedX11WindowDoesNotNoticeTheQuestion) {
    const auto field = open("Editor", "focused field");
    ASSERT_TRUE(eventually([&] { return quillory::testing::inputFocus() == field->id(); }));
    EXPECT_EQ(quillory::testing::focusEventsDuring(field->id(), [&] {
                  for (int i = 0; i < 5; ++i) EXPECT_FALSE(screen_->secureInputActive());
              }),
              0);
}

// Run in a Sway of its own, where no X11 client has connected yet: Sway starts XWayland for the
// first one, and a question must not be that client. Then an XWayland that ends and comes back
// on its display is asked only while it runs, and again once it is back (Sway 1.7 cannot be
// relied on to bring its own back, so the test runs one as Sway does).
TEST_F(XwaylandKeyboardTest, XWaylandIsAskedOnlyWhileItRunsAndAgainWhenItComesBack) {
    ASSERT_EQ(sessionXwayland(), 0) << "run in a Sway of its own";
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(screen_->secureInputActive());
    EXPECT_EQ(sessionXwayland(), 0) << "asking started XWayland";

    OwnXwayland server;
    ASSERT_FALSE(server.display().empty()) << "no X display is free";
    x11::Xwayland xwayland(server.display());
    // Its display is held while no server runs there: a question that connected would wait for
    // one, and count as one that XWayland does not answer.
    EXPECT_FALSE(xwayland.keyboardHeld());
    ASSERT_TRUE(server.start());
    {
        XClient prompt({"--display", server.display(), "--class", "Prompt", "--title", "first prompt"});
        ASSERT_EQ(prompt.command("grab"), "grabbed");
        EXPECT_TRUE(xwayland.keyboardHeld());
        server.end();
        EXPECT_FALSE(xwayland.keyboardHeld());
    }
    ASSERT_TRUE(server.start());
    XClient prompt({"--display", server.display(), "--class", "Prompt", "--title", "second prompt"});
    ASSERT_EQ(prompt.command("grab"), "grabbed");
    EXPECT_TRUE(xwayland.keyboardHeld());
    ASSERT_EQ(prompt.command("release"), "released");
    EXPECT_FALSE(xwayland.keyboardHeld());
}

}  // namespace
}  // namespace quillory::wayland
