// Which backend records a session, from its environment and what its compositor advertises.
#include "core/capture/screen_backend.h"

#include <gtest/gtest.h>

#include <map>

namespace quillory {
namespace {

using SessionEnvironment = std::map<std::string, std::string>;

SessionFacts sessionFacts(const SessionEnvironment& environment,
                   std::optional<std::vector<std::string>> globals = std::nullopt) {
    SessionFacts result = SessionFacts::fromEnvironment([&](const char* name) -> const char* {
        const auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    });
    result.waylandGlobals = std::move(globals);
    return result;
}

// The table of this build, with backends that are never opened here.
std::vector<ScreenBackend> backendTable() {
    return {{"X11", SessionKind::x11, {}, {}, {}},
            {"wlroots", SessionKind::wayland,
             [](const SessionFacts& f) { return advertises(f, wlrForeignToplevel) && advertises(f, wlrScreencopy); },
             {}, {}}};
}

const std::vector<std::string> wlroots{"wl_compositor", "wl_shm", wlrForeignToplevel, wlrScreencopy};
const std::vector<std::string> gnome{"wl_compositor", "wl_shm", "gtk_shell1"};
const std::vector<std::string> copyOnly{"wl_compositor", wlrScreencopy};

struct SessionCase {
    const char* name;
    SessionEnvironment environment;
    std::optional<std::vector<std::string>> globals;
    SessionKind kind;
    const char* backend;  // none: recording is off
    std::optional<std::string> desktop;
    std::vector<WaylandLack> lacks;
};

TEST(ScreenBackendChoice, TheSessionPicksItsBackendOrNamesWhatIsMissing) {
    const std::vector<SessionCase> cases = {
        {"an X11 session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", "XFCE"}}, {},
         SessionKind::x11, "X11", "XFCE", {}},
        {"an X server started by hand, with no session type", {{"DISPLAY", ":1"}}, {}, SessionKind::x11, "X11",
         std::nullopt, {}},
        {"Sway", {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_CURRENT_DESKTOP", "sway"}},
         wlroots, SessionKind::wayland, "wlroots", "sway", {}},
        {"Sway with XWayland: the X display is never used",
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}}, wlroots,
         SessionKind::wayland, "wlroots", std::nullopt, {}},
        {"GNOME on Wayland with XWayland",
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"},
          {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}},
         gnome, SessionKind::wayland, nullptr, "ubuntu", {WaylandLack::windowList, WaylandLack::screenshots}},
        {"a compositor with screen copy but no window list",
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, copyOnly, SessionKind::wayland,
         nullptr, std::nullopt, {WaylandLack::windowList}},
        {"a Wayland session whose compositor cannot be reached",
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, std::nullopt,
         SessionKind::wayland, nullptr, "KDE", {WaylandLack::connection}},
        {"a nested compositor with no session type", {{"WAYLAND_DISPLAY", "wayland-5"}, {"DISPLAY", ":0"}}, wlroots,
         SessionKind::wayland, "wlroots", std::nullopt, {}},
        {"a text console", {{"XDG_SESSION_TYPE", "tty"}}, {}, SessionKind::none, nullptr, std::nullopt, {}},
    };
    const std::vector<ScreenBackend> backends = backendTable();
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenChoice choice = chooseScreenBackend(sessionFacts(c.environment, c.globals), backends);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.backend ? choice.backend->name : std::string("none"), c.backend ? c.backend : "none");
        EXPECT_EQ(choice.desktop, c.desktop);
        EXPECT_EQ(choice.lacks, c.lacks);
    }
}

// KDE Plasma: KWin answers on the session bus; its backend needs scripts and screenshots that
// KWin lets this program take, and otherwise the choice names what KWin withholds.
TEST(ScreenBackendChoice, APlasmaSessionIsRecordedThroughKWinOnlyWhenKWinAllowsIt) {
    const SessionEnvironment plasma{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"},
                                    {"XDG_CURRENT_DESKTOP", "KDE"}};
    std::vector<ScreenBackend> backends = backendTable();
    backends.insert(backends.begin() + 1, {"KWin", SessionKind::wayland, kwinServes, {}, {}});
    struct Case {
        const char* name;
        SessionFacts::KWin kwin;
        const char* backend;
        std::vector<WaylandLack> lacks;
    };
    const Case cases[] = {
        {"everything offered", {true, true, true, false}, "KWin", {}},
        {"screenshots refused to this program", {true, true, true, true}, nullptr, {WaylandLack::kwinScreenshotsRefused}},
        {"no screenshots (no OpenGL)", {true, true, false, false}, nullptr, {WaylandLack::kwinScreenshots}},
        {"no scripts", {true, false, true, false}, nullptr, {WaylandLack::kwinScripting}},
        {"KWin not on the bus", {false, false, false, false}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFacts facts = sessionFacts(plasma, std::vector<std::string>{"wl_compositor", "wl_shm"});
        facts.kwin = c.kwin;
        const ScreenChoice choice = chooseScreenBackend(facts, backends);
        EXPECT_EQ(choice.backend ? choice.backend->name : std::string("none"), c.backend ? c.backend : "none");
        if (c.kwin.running) EXPECT_EQ(choice.lacks, c.lacks);
        else EXPECT_EQ(choice.lacks, (std::vector<WaylandLack>{WaylandLack::windowList, WaylandLack::screenshots}));
    }
}

TEST(ScreenBackendChoice, AnX11BackendIsNeverChosenForAWaylandSessionWhateverItSays) {
    const std::vector<ScreenBackend> greedy{{"X11", SessionKind::x11, [](const SessionFacts&) { return true; }, {}, {}}};
    const ScreenChoice choice =
        chooseScreenBackend(sessionFacts({{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, gnome), greedy);
    EXPECT_EQ(choice.backend, nullptr);
}

TEST(ScreenBackendChoice, ASessionNoBackendServesRecordsNothingAndSaysWhy) {
    const auto screen = unavailableScreen("Recording is off.");
    EXPECT_EQ(screen->unavailableReason(), "Recording is off.");
    EXPECT_TRUE(screen->windows().empty());
    EXPECT_EQ(screen->frontWindow(), std::nullopt);
    EXPECT_THROW(screen->screenshot({}), ScreenError);
    EXPECT_EQ(screen->ownWindows(), OwnWindows::shown);
}

}  // namespace
}  // namespace quillory
