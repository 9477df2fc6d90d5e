/*
 * Implements the test helpers: child programs started with posix_spawnp, bounded polling,
 * short-lived xcb connections for focus queries and focus events, test windows made either in this
 * process or by the x_client program, a keyboard grab, and a private Xvfb. Most X helpers open
 * their own connection and end with a get-input-focus round trip, so the server has handled every
 * earlier request before they return. ChildProcess backs Xterm and PrivateXvfb, XClient wraps a
 * PipedProgram, and TestWindow takes one of its two paths by `spec.ours`.
 */
#include "x11_session.h"

#include "core/text/unicode.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to each spawned child, so it inherits this process's environment, DISPLAY included.
extern char** environ;

namespace quillory::testing {

// The condition is checked before the deadline, so one already true returns at once; between
// checks it sleeps 20 ms, so the default 10 s limit allows about 500 tries.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

// The char pointers point into `argv`'s strings, so `argv` must outlive the call; posix_spawnp
// searches PATH for the first word, and any failure to start throws.
pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

}  // namespace

// A failed start throws from spawn, so a constructed object always has a child pid.
ChildProcess::ChildProcess(const std::vector<std::string>& argv) : pid_(spawn(argv)) {}

// SIGTERM, then a blocking wait, so the child is reaped and leaves no zombie.
ChildProcess::~ChildProcess() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

// Only a normal exit yields its code; a child ended by a signal gives -1, which callers comparing
// against 0 also treat as failure.
int run(const std::vector<std::string>& argv) {
    const pid_t pid = spawn(argv);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Foreground and cursor take the background colour too, so the window shows a single colour
// whatever the command prints.
Xterm::Xterm(const std::string& windowClass, const std::string& title, const std::string& background,
             const std::string& command, const std::string& geometry)
    : windowClass_(windowClass),
      process_({"xterm", "-class", windowClass, "-T", title, "-bg", background, "-fg", background, "-cr", background,
                "-geometry", geometry, "-e", "sh", "-c", command}) {}

// Matches on both the child's pid and the lowercased class, e.g. class "Vault" against app id
// "vault"; the last matching entry wins, and after waitUntil's default limit it throws.
ScreenWindow Xterm::waitForWindow(ScreenSource& screen) const {
    std::optional<ScreenWindow> found;
    const std::string id = text::lowercased(windowClass_);
    waitUntil([&] {
        for (const auto& w : screen.windows())
            if (w.app.pid == pid() && w.app.id == id) found = w;
        return found.has_value();
    });
    if (!found) throw std::runtime_error("the " + windowClass_ + " xterm did not appear");
    return *found;
}

// Uses a fresh connection to DISPLAY; gives XCB_WINDOW_NONE when the server sends no reply.
std::uint32_t inputFocus() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const std::uint32_t window = focus ? focus->focus : std::uint32_t(XCB_WINDOW_NONE);
    std::free(focus);
    xcb_disconnect(c);
    return window;
}

// The first round trip makes sure the focus-change mask is in force before `action` runs, so no
// event it causes is missed.
int focusEventsDuring(std::uint32_t window, const std::function<void()>& action) {
    xcb_connection_t* watch = xcb_connect(nullptr, nullptr);
    const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(watch, window, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));
    action();
    // A round trip: any focus event the action caused is queued by now.
    std::free(xcb_get_input_focus_reply(watch, xcb_get_input_focus(watch), nullptr));
    int focusEvents = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(watch)) {
        // Masking with 0x7f clears the sent-event bit, so focus events sent by other clients count
        // as well.
        const auto type = event->response_type & 0x7f;
        focusEvents += type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT;
        std::free(event);
    }
    xcb_disconnect(watch);
    return focusEvents;
}

// --sync makes xdotool wait until the window is active; any nonzero exit throws.
void activate(std::uint32_t window) {
    if (run({"xdotool", "windowactivate", "--sync", std::to_string(window)}) != 0)
        throw std::runtime_error("xdotool could not activate a window");
}

// As with activate, --sync waits until the move has happened before returning.
void moveWindow(std::uint32_t window, int x, int y) {
    if (run({"xdotool", "windowmove", "--sync", std::to_string(window), std::to_string(x), std::to_string(y)}) != 0)
        throw std::runtime_error("xdotool could not move a window");
}

namespace {

// With only_if_exists 0 the server creates the atom when it is missing; no reply gives
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

}  // namespace

namespace {

// Prepends the x_client path from the QUILLORY_X_CLIENT macro.
std::vector<std::string> withProgram(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{QUILLORY_X_CLIENT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

}  // namespace

// x_client's first line must read "window <id>"; substr(7) skips "window ", so "window 4194305"
// gives 4194305, and stoul throws on anything that is not a number.
XClient::XClient(const std::vector<std::string>& arguments) : program_(withProgram(arguments)) {
    // A busy machine may take long to show a window; the limit is no measure of speed.
    const std::string first = program_.readLine(std::chrono::minutes(2));
    if (first.rfind("window ", 0) != 0) throw std::runtime_error("x_client made no window");
    window_ = std::uint32_t(std::stoul(first.substr(7)));
}

// An empty answer means the line could not be sent; otherwise this is the next line read with
// readLine's default limit.
std::string XClient::command(const std::string& line) {
    if (!program_.send(line)) return {};
    return program_.readLine();
}

// The title is `what`, the display is the forwarder only for forwarded cases, and the case's own
// arguments come last.
std::vector<std::string> MachineCase::clientArguments(const std::string& display, const std::string& forwarder) const {
    std::vector<std::string> all{"--display", forwarded ? forwarder : display, "--class", "Remote", "--title", what};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

std::vector<MachineCase> machineCases() {
    // The zeroed buffer and the size minus one keep the name NUL-terminated even when gethostname
    // truncates it.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // A process of this machine that is not the window's: another machine's number may well be one.
    const std::string someProcess = std::to_string(getpid());
    using x11::WindowOrigin;
    return {
        {"shown directly", false, WindowOrigin::here, {"--pid", "self"}},
        {"shown directly, naming this machine", false, WindowOrigin::here, {"--machine", host, "--pid", "self"}},
        {"shown directly, naming nothing", false, WindowOrigin::here, {}},
        {"shown directly, naming another process of this machine", false, WindowOrigin::unknown,
         {"--machine", host, "--pid", someProcess}},
        {"forwarded, naming another machine and a process here", true, WindowOrigin::elsewhere,
         {"--machine", "elsewhere.example", "--pid", someProcess}},
        {"forwarded, naming another machine and no process", true, WindowOrigin::elsewhere,
         {"--machine", "elsewhere.example"}},
        {"forwarded, naming this machine's name and a process here", true, WindowOrigin::elsewhere,
         {"--machine", host, "--pid", someProcess}},
        {"forwarded, naming nothing", true, WindowOrigin::elsewhere, {}},
    };
}

namespace {

// The colour is masked to 24 bits, so six hex digits and the NUL fit the 8 bytes, e.g. 0x336699
// gives "336699"; the rect goes out as "x,y,width,height".
std::vector<std::string> xClientArguments(const WindowSpec& spec, const char* display) {
    const ScreenRect& r = spec.rect;
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06x", spec.rgb & 0xffffffu);
    std::vector<std::string> arguments{"--instance", spec.instance, "--class", spec.windowClass, "--title", spec.title,
                                       "--rect", std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," +
                                                     std::to_string(int(r.width)) + "," + std::to_string(int(r.height)),
                                       "--colour", colour};
    if (!spec.managed) arguments.push_back("--unmanaged");
    if (spec.type) arguments.insert(arguments.end(), {"--type", spec.type});
    if (display) arguments.insert(arguments.end(), {"--display", display});
    return arguments;
}

}  // namespace

// When the spec is not ours, x_client makes the window and `connection_` stays null; otherwise the
// window is made here on a connection of its own.
TestWindow::TestWindow(const WindowSpec& spec, const char* display) {
    if (!spec.ours) {
        client_ = std::make_unique<XClient>(xClientArguments(spec, display));
        window_ = client_->id();
        return;
    }
    connection_ = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("no X display");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const ScreenRect& rect = spec.rect;
    // The values must follow the bit order of the mask: background pixel first, then
    // override-redirect, which is 1 only for unmanaged windows.
    const std::uint32_t values[] = {spec.rgb, spec.managed ? 0u : 1u};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, std::int16_t(rect.x),
                      std::int16_t(rect.y), std::uint16_t(rect.width), std::uint16_t(rect.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom(connection_, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    // WM_CLASS holds two NUL-terminated strings, instance first, then class.
    const std::string wmClass = spec.instance + '\0' + spec.windowClass + '\0';
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        std::uint32_t(wmClass.size()), wmClass.data());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(spec.title.size()), spec.title.data());
    if (spec.type) {
        const xcb_atom_t type = atom(connection_, spec.type);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom(connection_, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &type);
    }
    // Ask the window manager for the position given (user-specified position and size).
    std::uint32_t hints[18] = {1 | 2, std::uint32_t(rect.x), std::uint32_t(rect.y), std::uint32_t(rect.width),
                               std::uint32_t(rect.height)};
    // The 18-word size-hints property; every field after width and height stays zero.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
    // A managed window is viewable only once the window manager has let it be mapped, so this
    // waits out the manager too, up to the default limit.
    const bool shown = waitUntil([&] {
        auto* a = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_), nullptr);
        const bool viewable = a && a->map_state == std::uint8_t(XCB_MAP_STATE_VIEWABLE);
        std::free(a);
        return viewable;
    });
    if (!shown) throw std::runtime_error("a test window did not appear");
}

// A window made by x_client is left to `client_`'s own destruction.
TestWindow::~TestWindow() {
    if (client_) return;
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

// owner_events is 1 and both modes are async; `held_` is false when the server refuses the grab,
// for example because another client already holds the keyboard.
KeyboardGrab::KeyboardGrab() : connection_(xcb_connect(nullptr, nullptr)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    auto* reply = xcb_grab_keyboard_reply(
        connection_, xcb_grab_keyboard(connection_, 1, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    held_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
}

void KeyboardGrab::release() {
    // The null check makes a second call, such as the destructor after an explicit release, do
    // nothing.
    if (!connection_) return;
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    // The round trip makes the server handle the ungrab before the connection is closed.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    xcb_disconnect(connection_);
    connection_ = nullptr;
    held_ = false;
}

// With -displayfd, Xvfb writes the display number it chose to the pipe's write end, which the
// child inherits; the parent closes its own copy and waits up to 10 s to read at most 15 bytes.
PrivateXvfb::PrivateXvfb(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"});
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char buffer[16] = {};
    if (poll(&ready, 1, 10000) == 1) {
        const auto n = read(fds[0], buffer, sizeof buffer - 1);
        if (n > 0) number.assign(buffer, std::size_t(n));
    }
    close(fds[0]);
    while (!number.empty() && number.back() == '\n') number.pop_back();
    if (!number.empty()) name_ = ":" + number;
}

// Returns a copy of the first entry with this id, or nullopt when none has it.
std::optional<ScreenWindow> findWindow(const std::vector<ScreenWindow>& windows, std::uint32_t id) {
    for (const auto& w : windows)
        if (w.id == id) return w;
    return std::nullopt;
}

}  // namespace quillory::testing
