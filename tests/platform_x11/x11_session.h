// Helpers for tests that run on the private X display of scripts/with-xvfb: child programs
// (xterm, xdotool), windows of the test process itself, and bounded waiting.
#pragma once

#include "core/capture/screen_source.h"
#include "platform/x11/window_query.h"
#include "support/piped_program.h"

#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillory::testing {

// The 4 bytes of pixel (x, y).
inline const std::uint8_t* pixelAt(const ScreenImage& image, int x, int y) {
    return image.pixels.data() + std::size_t(y) * image.stride + std::size_t(x) * 4;
}

// Polls `condition` until it holds or `limit` passes; true when it held.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// A child program, killed and reaped when the object goes.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Runs a program to its end; its exit status.
int run(const std::vector<std::string>& argv);

// An xterm with a chosen class, title and background colour, running `command` (by default
// one that prints nothing, so the window shows only its background).
class Xterm {
public:
    Xterm(const std::string& windowClass, const std::string& title, const std::string& background,
          const std::string& command = "sleep 600", const std::string& geometry = "60x15");
    pid_t pid() const { return process_.pid(); }
    // Waits until the window is on screen and returns its entry of `screen.windows()`.
    ScreenWindow waitForWindow(ScreenSource& screen) const;

private:
    std::string windowClass_;
    ChildProcess process_;
};

// The window that has the X server's input focus now.
std::uint32_t inputFocus();
// How many times `window` gains or loses the focus while `action` runs.
int focusEventsDuring(std::uint32_t window, const std::function<void()>& action);

// xdotool commands on one window.
void activate(std::uint32_t window);
void moveWindow(std::uint32_t window, int x, int y);

// A window of one colour made by a program of its own (x_client): another X client and
// another process than the test, as another application's window is. It may also open a
// pop-up menu of its own and take the keyboard.
class XClient {
public:
    // x_client's arguments (see tests/platform_x11/x_client).
    explicit XClient(const std::vector<std::string>& arguments);
    std::uint32_t id() const { return window_; }
    pid_t pid() const { return program_.pid(); }
    // Sends one of x_client's commands and returns its answer (empty when none came).
    std::string command(const std::string& line);

private:
    PipedProgram program_;
    std::uint32_t window_ = 0;
};

// A window of an X11 program of this machine or of another (run over ssh -X), as a test shows
// one with x_client: directly, or through a forwarder (x_forwarder), which the X server takes for
// its client as it takes the local ssh.
struct MachineCase {
    const char* what;  // also the window's title
    bool forwarded;
    // Expected: the process of x_client itself (here), none as of another machine, or none that
    // can be told.
    x11::WindowOrigin origin;
    std::vector<std::string> arguments;  // x_client's own, for the machine and process it names

    // x_client's arguments: the window of class "Remote" on `display`, or on `forwarder` when it
    // is forwarded.
    std::vector<std::string> clientArguments(const std::string& display, const std::string& forwarder) const;
};
// Shown directly, naming its own process, without and with this machine's name, or none, or
// another process of this machine under its name; forwarded, naming another machine or this
// machine's name (another machine may bear it) with some process here, another machine and no
// process, or nothing at all (as Tk names nothing).
std::vector<MachineCase> machineCases();

// A window made by the test process on a connection of its own (by x_client when it is not
// to be the test's own), filled with one colour.
struct WindowSpec {
    ScreenRect rect;
    std::uint32_t rgb = 0x808080;
    // Placed and decorated by the window manager; else unmanaged (override-redirect, as
    // menus and pop-ups are) exactly at `rect`.
    bool managed = true;
    std::string instance = "quillory", windowClass = "Quillory", title = "Quillory";
    bool ours = true;  // made by the test process and carrying its pid; else by x_client, naming none
    const char* type = nullptr;  // a _NET_WM_WINDOW_TYPE_* atom name, or none
};

class TestWindow {
public:
    explicit TestWindow(const WindowSpec& spec, const char* display = nullptr);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    std::uint32_t id() const { return window_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    std::unique_ptr<XClient> client_;
};

// A window of the test process itself (the class of this application).
class OwnWindow : public TestWindow {
public:
    OwnWindow(const ScreenRect& rect, std::uint32_t rgb, bool managed) : TestWindow(WindowSpec{rect, rgb, managed}) {}
};

// Holds the keyboard from a connection of its own, as a password prompt does, until
// release() or the end of the object.
class KeyboardGrab {
public:
    KeyboardGrab();
    ~KeyboardGrab() { release(); }
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;
    // Whether the server granted the grab.
    bool held() const { return held_; }
    // Lets the keyboard go, and waits until the server has done so.
    void release();

private:
    xcb_connection_t* connection_ = nullptr;
    bool held_ = false;
};

// An Xvfb of its own (no window manager), stopped when the object goes.
class PrivateXvfb {
public:
    // `screen` as Xvfb takes it, e.g. "1920x1080x24".
    explicit PrivateXvfb(const std::string& screen);
    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string name_;
};

// The entry of `windows` with this client id.
std::optional<ScreenWindow> findWindow(const std::vector<ScreenWindow>& windows, std::uint32_t id);

}  // namespace quillory::testing
