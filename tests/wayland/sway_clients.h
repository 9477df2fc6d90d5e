// Clients of the private headless Sway that scripts/with-sway starts: programs started by a
// test and ended with it, bare windows of one colour, swaymsg commands, bounded waiting, Sway's
// views as a screen reads them, altered on the way, and its X display forwarded as ssh -X
// forwards another machine's programs to it.
#pragma once

#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_screen.h"
#include "support/piped_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quillory::testing {

// Polls `condition` until it holds or `within` passes; true when it held.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds within = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// Names the compositor's socket by its full path in WAYLAND_DISPLAY, so that this process and
// its clients find it whatever XDG_RUNTIME_DIR becomes later (a test fixture may give the
// process a runtime folder of its own). The launcher of the session buses clears the variable:
// the socket is then the one in this session's runtime folder. False when there is none.
inline bool pinWaylandDisplay() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (const char* display = std::getenv("WAYLAND_DISPLAY")) {
        if (display[0] == '/') return true;
        if (!runtime) return false;
        setenv("WAYLAND_DISPLAY", (std::filesystem::path(runtime) / display).c_str(), 1);
        return true;
    }
    if (!runtime || !std::getenv("SWAYSOCK")) return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) {
            setenv("WAYLAND_DISPLAY", entry.path().c_str(), 1);
            return true;
        }
    }
    return false;
}

// Names in DISPLAY the X display Sway gives its programs (XWayland's, named before XWayland
// runs), as a desktop gives it to the programs it starts. False when Sway runs no XWayland.
inline bool pinXDisplay() {
    if (const char* display = std::getenv("DISPLAY"); display && *display) return true;
    if (!std::getenv("SWAYSOCK")) return false;
    const auto file = std::filesystem::temp_directory_path() / ("quillory-x-display-" + std::to_string(getpid()));
    std::filesystem::remove(file);
    const std::string line = "swaymsg -q 'exec echo $DISPLAY >" + file.string() + "'";
    if (std::system(line.c_str()) != 0) return false;
    std::string display;
    eventually([&] {
        std::ifstream in(file);
        return std::getline(in, display) && !display.empty();
    }, std::chrono::seconds(5));
    std::filesystem::remove(file);
    if (display.empty()) return false;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

// Programs started by a test, ended with it.
class Clients {
public:
    Clients() = default;
    Clients(const Clients&) = delete;
    Clients& operator=(const Clients&) = delete;
    ~Clients() {
        for (pid_t pid : pids_) kill(pid, SIGTERM);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }

    // `extraEnvironment` ("NAME=value") replaces what this process has of the same names.
    pid_t start(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment = {}) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& extra : extraEnvironment) replaced = replaced || extra.rfind(name, 0) == 0;
            if (!replaced) environment.push_back(entry);
        }
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0) << args[0];
        if (pid > 0) pids_.push_back(pid);
        return pid;
    }

    void stopLast() {
        kill(pids_.back(), SIGTERM);
        waitpid(pids_.back(), nullptr, 0);
        pids_.pop_back();
    }

private:
    std::vector<pid_t> pids_;
};

// A window filled with one colour, naming the application `appId` (none when null).
inline pid_t bare(Clients& clients, const std::string& title, std::uint32_t rgb, const char* appId = nullptr) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06x", rgb);
    std::vector<std::string> args{"bare_toplevel", "--title", title, "--colour", colour};
    if (appId) args.insert(args.end(), {"--app-id", appId});
    return clients.start(args);
}

// The X display ($DISPLAY) as the programs of another machine reach it over ssh -X: through a
// forwarder on a TCP port here (tests/platform_x11/x_forwarder, `program`), which XWayland
// takes for their client, as it takes the local ssh. Ended with the object.
class ForwardedDisplay {
public:
    explicit ForwardedDisplay(const std::string& program) : forwarder_({program}) {
        const std::string line = forwarder_.readLine(std::chrono::minutes(1));
        if (line.rfind("display ", 0) == 0) display_ = line.substr(8);
    }
    // "localhost:N"; empty when the forwarder did not start.
    const std::string& display() const { return display_; }
    pid_t pid() const { return forwarder_.pid(); }

private:
    PipedProgram forwarder_;
    std::string display_;
};

inline void swaymsg(const std::string& command) {
    const std::string line = "swaymsg '" + command + "' >/dev/null";
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
}

// A test in the launcher's Sway with XWayland, on the screen Sway's session gives, with DISPLAY
// naming XWayland's display as Sway gives it to its programs.
class SwayWithXwayland : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pinWaylandDisplay() || !pinXDisplay())
            GTEST_SKIP() << "needs Sway with XWayland (run under scripts/with-sway --xwayland)";
        screen_ = wayland::openScreen();
        ASSERT_FALSE(screen_->unavailableReason()) << *screen_->unavailableReason();
    }

    std::unique_ptr<ScreenSource> screen_;
};

// Sway's views, changed by `change` before the screen sees them (`change` may throw, as a
// reading that fails does).
class AlteredViews final : public wayland::CompositorViews {
public:
    using Change = std::function<void(std::vector<wayland::CompositorView>&)>;
    AlteredViews(std::unique_ptr<wayland::CompositorViews> sway, Change change)
        : sway_(std::move(sway)), change_(std::move(change)) {}
    std::vector<wayland::CompositorView> read() override {
        auto views = sway_->read();
        change_(views);
        return views;
    }

private:
    std::unique_ptr<wayland::CompositorViews> sway_;
    Change change_;
};

// Screen options whose compositor views are Sway's altered by `change`; without a change, none
// at all (a compositor with no interface of its own).
inline wayland::WaylandScreenOptions alteredSway(AlteredViews::Change change = {}) {
    wayland::WaylandScreenOptions options;
    options.compositorViews = [change](std::int32_t pid) -> std::unique_ptr<wayland::CompositorViews> {
        if (!change) return nullptr;
        auto sway = wayland::swayViews(pid);
        EXPECT_TRUE(sway) << "Sway's IPC does not answer for this compositor";
        if (!sway) return nullptr;
        return std::make_unique<AlteredViews>(std::move(sway), change);
    };
    return options;
}

}  // namespace quillory::testing
