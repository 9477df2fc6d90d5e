// What the first-run step and the General settings say about the desktop found at start.
#include "app/model/model_services.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

const QString off = QStringLiteral(
    "Recording is off: on this desktop Quillory cannot tell which application is in front or what else is on screen, "
    "so it cannot promise that excluded applications are never captured.\n");

TEST(DesktopFound, EachDesktopIsNamedWithWhatRecordingThereNeeds) {
    const ScreenBackend x11{"X11", SessionKind::x11, {}, {}, {}};
    const ScreenBackend wlroots{"wlroots", SessionKind::wayland, {}, {}, {}};
    const ScreenBackend kwin{"KWin", SessionKind::wayland, {}, {}, {}};
    struct Case {
        const char* name;
        ScreenChoice choice;
        QString desktop;
        std::optional<QString> offReason;
    };
    const std::vector<Case> cases = {
        {"X11 with a desktop name", {SessionKind::x11, "XFCE", &x11, {}}, "XFCE on X11", std::nullopt},
        {"X11 without one", {SessionKind::x11, std::nullopt, &x11, {}}, "An X11 session", std::nullopt},
        {"Sway", {SessionKind::wayland, "sway", &wlroots, {}}, "sway on Wayland", std::nullopt},
        {"GNOME", {SessionKind::wayland, "GNOME", nullptr, {WaylandLack::windowList, WaylandLack::screenshots}},
         "GNOME on Wayland",
         off + "Missing: a list of the windows on screen with their applications (wlr-foreign-toplevel-management) "
               "and screenshots without a dialog (wlr-screencopy)."},
        {"Plasma", {SessionKind::wayland, "KDE", &kwin, {}}, "KDE on Wayland", std::nullopt},
        {"Plasma refusing its screenshots", {SessionKind::wayland, "KDE", nullptr, {WaylandLack::kwinScreenshotsRefused}},
         "KDE on Wayland",
         off + "Missing: KWin's permission to take screenshots: KWin allows them only to a program installed with "
               "a desktop entry that lists org.kde.KWin.ScreenShot2. Install Quillory with its package or cmake "
               "--install, then start it again."},
        {"an unreachable compositor", {SessionKind::wayland, "KDE", nullptr, {WaylandLack::connection}},
         "KDE on Wayland", off + "Missing: a connection to the Wayland compositor."},
        {"no session", {SessionKind::none, std::nullopt, nullptr, {}}, "No desktop session",
         off + "Missing: a desktop session (neither WAYLAND_DISPLAY nor DISPLAY is set)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopFound found = DesktopFound::describe(c.choice);
        EXPECT_EQ(found.desktop.toStdString(), c.desktop.toStdString());
        EXPECT_EQ(found.offReason.value_or("none").toStdString(), c.offReason.value_or("none").toStdString());
        EXPECT_FALSE(found.needs.isEmpty());
        // Only where the backend's desktop does not tell the lock by itself.
        EXPECT_EQ(found.lockNote.isEmpty(), c.choice.backend != &wlroots);
        EXPECT_TRUE(found.needs.contains(found.lockNote));
    }
}

// On a wlroots desktop whose screen cannot place Quillory's windows (no compositor interface
// says where they are), an open one stops recording: one sentence says so, in what recording
// there needs; where Sway places them, nothing is said.
TEST(DesktopFound, AWlrootsDesktopThatCannotPlaceOurWindowsSaysAnOpenOneStopsRecording) {
    const ScreenBackend wlroots{"wlroots", SessionKind::wayland, {}, {}, {}};
    const ScreenChoice choice{SessionKind::wayland, "labwc", &wlroots, {}};
    const DesktopFound shown = DesktopFound::describe(choice, OwnWindows::shown);
    EXPECT_EQ(shown.ownWindowsNote.toStdString(),
              "This desktop does not tell Quillory where its own windows are, so nothing is recorded while a "
              "Quillory window is open; close or minimise it to record.");
    EXPECT_TRUE(shown.needs.endsWith(shown.ownWindowsNote));
    EXPECT_TRUE(shown.needs.contains(shown.lockNote));
    const DesktopFound placed = DesktopFound::describe(choice, OwnWindows::paintedOver);
    EXPECT_TRUE(placed.ownWindowsNote.isEmpty());
    EXPECT_FALSE(placed.needs.contains(QLatin1String("close or minimise")));
}

// Turning the extension on is the owner's consent, and a new one is loaded only at the next login.
TEST(DesktopFound, GnomeSaysWhatItsExtensionDoesAndWhenItLoads) {
    const ScreenBackend gnome{"GNOME", SessionKind::wayland, {}, {}, {}};
    const DesktopFound found = DesktopFound::describe({SessionKind::wayland, "GNOME", &gnome, {}});
    EXPECT_EQ(found.desktop.toStdString(), "GNOME on Wayland");
    EXPECT_FALSE(found.offReason);
    for (const char* says : {"Quillory extension for GNOME Shell", "consent", "next login", "Extensions app"})
        EXPECT_TRUE(found.needs.contains(QLatin1String(says))) << says << ": " << found.needs.toStdString();
}

}  // namespace
}  // namespace quillory
