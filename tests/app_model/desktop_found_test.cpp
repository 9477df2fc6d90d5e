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
        QString brief;  // the off reason's short form
    };
    const std::vector<Case> cases = {
        {"X11 with a desktop name", {SessionKind::x11, "XFCE", &x11, {}}, "XFCE on X11", std::nullopt, {}},
        {"X11 without one", {SessionKind::x11, std::nullopt, &x11, {}}, "An X11 session", std::nullopt, {}},
        {"Sway", {SessionKind::wayland, "sway", &wlroots, {}}, "sway on Wayland", std::nullopt, {}},
        {"GNOME", {SessionKind::wayland, "GNOME", nullptr, {WaylandLack::windowList, WaylandLack::screenshots}},
         "GNOME on Wayland",
         off + "Missing: a list of the windows on screen with their applications (wlr-foreign-toplevel-management) "
               "and screenshots without a dialog (wlr-screencopy).",
         "This desktop does not tell Quillory what is on screen."},
        {"Plasma", {SessionKind::wayland, "KDE", &kwin, {}}, "KDE on Wayland", std::nullopt, {}},
        // KWin tells the windows there: what it refused, and what lets it allow them.
        {"Plasma refusing its screenshots", {SessionKind::wayland, "KDE", nullptr, {WaylandLack::kwinScreenshotsRefused}},
         "KDE on Wayland",
         "Recording is off: KWin refused Quillory its screenshots. KWin hands them only to the program an installed "
         "desktop entry starts: start Quillory from the application menu.\n"
         "Missing: KWin's permission to take screenshots: KWin allows them only to a program installed with "
         "a desktop entry that lists org.kde.KWin.ScreenShot2. Install Quillory with its package or cmake "
         "--install, then start it again.",
         "KWin refused Quillory its screenshots."},
        {"Plasma without scripts or screenshots",
         {SessionKind::wayland, "KDE", nullptr, {WaylandLack::kwinScripting, WaylandLack::kwinScreenshotsRefused}},
         "KDE on Wayland",
         off + "Missing: KWin scripts, which tell Quillory the windows on screen and KWin's permission to take "
               "screenshots: KWin allows them only to a program installed with a desktop entry that lists "
               "org.kde.KWin.ScreenShot2. Install Quillory with its package or cmake --install, then start it again.",
         "This desktop does not tell Quillory what is on screen."},
        {"an unreachable compositor", {SessionKind::wayland, "KDE", nullptr, {WaylandLack::connection}},
         "KDE on Wayland", off + "Missing: a connection to the Wayland compositor.",
         "This desktop does not tell Quillory what is on screen."},
        {"no session", {SessionKind::none, std::nullopt, nullptr, {}}, "No desktop session",
         off + "Missing: a desktop session (neither WAYLAND_DISPLAY nor DISPLAY is set).", "No desktop session was found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopFound found = DesktopFound::describe(c.choice);
        EXPECT_EQ(found.desktop.toStdString(), c.desktop.toStdString());
        EXPECT_EQ(found.offReason.value_or("none").toStdString(), c.offReason.value_or("none").toStdString());
        if (found.offReason) {
            EXPECT_EQ(found.brief(*found.offReason).toStdString(), c.brief.toStdString());
        }
        EXPECT_FALSE(found.needs.isEmpty());
        // On KWin the list of desktops that record would only name the one the owner is on.
        if (found.offReason) {
            EXPECT_NE(found.needs.contains(QLatin1String("KDE Plasma's KWin")), c.brief.startsWith(QLatin1String("KWin")));
        }
        // Only where the backend's desktop does not tell the lock by itself.
        EXPECT_EQ(found.lockNote.isEmpty(), c.choice.backend != &wlroots);
        EXPECT_TRUE(found.needs.contains(found.lockNote));
    }
}

// The status line takes a reason's first sentence: the screen layers lead with what is wrong and
// then say what to do.
TEST(DesktopFound, AReasonInShortIsItsFirstSentence) {
    const ScreenBackend gnome{"GNOME", SessionKind::wayland, {}, {}, {}};
    const DesktopFound found = DesktopFound::describe({SessionKind::wayland, "GNOME", &gnome, {}});
    const std::pair<QString, QString> cases[] = {
        {"The Quillory extension for GNOME Shell refused this program. It answers only the Quillory installed with "
         "it: start that one.",
         "The Quillory extension for GNOME Shell refused this program."},
        {"GNOME Shell stopped the Quillory extension after an error. GNOME Shell says: TypeError: a.b is undefined",
         "GNOME Shell stopped the Quillory extension after an error."},
        {"The Quillory extension for GNOME Shell is version 1, but this Quillory needs version 2. Log out and back in.",
         "The Quillory extension for GNOME Shell is version 1, but this Quillory needs version 2."},
        {"KWin offers no screenshots (version 2.1 needs OpenGL).", "KWin offers no screenshots (version 2.1 needs OpenGL)."},
        {"A line of its own\nthen more.", "A line of its own"},
        {"No full stop", "No full stop"},
    };
    for (const auto& [reason, brief] : cases) EXPECT_EQ(found.brief(reason).toStdString(), brief.toStdString());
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
