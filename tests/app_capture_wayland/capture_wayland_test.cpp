// The capture step end to end in a Wayland session (capture_on_wayland.h): a changing
// terminal, password fields that cannot be told apart, excluded applications, our own windows
// and a turned output. foot, KeePassXC, Chromium, the tests' sign-in window and bare windows are
// real clients of the compositor.
#include "app_capture_wayland/capture_on_wayland.h"
#include "app_shell/program.h"
#include "support/qt_print.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace quillory {
namespace {

using namespace quillory::testing;

constexpr std::uint32_t magenta = 0xff00ff;
// The application id KeePassXC's windows give.
constexpr const char* keepassxc = "org.keepassxc.KeePassXC";

// Pixels of `image` within a small distance of `rgb` (every other pixel of every other row).
int pixelsNear(const QImage& image, std::uint32_t rgb) {
    const QColor wanted(QRgb(rgb | 0xff000000u));
    int found = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green()) +
                    std::abs(c.blue() - wanted.blue()) <
                60)
                ++found;
        }
    return found;
}

// The share of the pixels inside `frame` (of the output, in the picture's pixels: scale 1) that
// are painted over; a margin is left for the picture's compression at the edges.
double coveredShare(const QImage& image, const ScreenRect& frame) {
    constexpr int margin = 6;
    const QColor cover(ScreenSource::coverRed, ScreenSource::coverGreen, ScreenSource::coverBlue);
    int inside = 0, covered = 0;
    for (int y = int(frame.y) + margin; y < int(frame.y + frame.height) - margin; y += 3)
        for (int x = int(frame.x) + margin; x < int(frame.x + frame.width) - margin; x += 3) {
            const QColor c = image.pixelColor(x, y);
            ++inside;
            if (std::abs(c.red() - cover.red()) + std::abs(c.green() - cover.green()) +
                    std::abs(c.blue() - cover.blue()) <
                24)
                ++covered;
        }
    return inside == 0 ? 0 : double(covered) / inside;
}

TEST_F(CaptureOnWayland, AMinuteOfAChangingTerminalGivesItsScreenshots) {
    write("ledger opened");
    showLedger();
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    for (int second = interval; second < 60; second += interval) {
        writeAndWait("Entry " + std::to_string(second) + ": the invoice was paid.");
        fixture_.advance(interval);
    }
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    const auto memories = rows();
    EXPECT_EQ(memories.size(), std::size_t(60 / interval)) << "one screenshot per change";
    for (const Memory& memory : memories) {
        SCOPED_TRACE(memory.filename);
        EXPECT_EQ(memory.bundleID, "foot");
        EXPECT_EQ(memory.appName, "Foot");
        EXPECT_EQ(memory.title, "ledger.txt");
    }
    ASSERT_FALSE(memories.empty());
    // Recognised anew each time: the newest holds the newest line.
    EXPECT_NE(memories.front().text.find("55"), std::string::npos) << memories.front().text;
    EXPECT_NE(memories.front().text.find("invoice"), std::string::npos) << memories.front().text;
    EXPECT_TRUE(std::filesystem::is_empty(model.libraryRoot() / "Pending"));
    const QImage newest = picture(memories.front());
    EXPECT_EQ(newest.size(), QSize(1920, 1080));
    EXPECT_GT(newest.pixelColor(1900, 1060).lightness(), 230) << "foot's white page fills the output";
}

// Applications open before recording, while the desktop's accessibility support was off, are
// not on the accessibility bus (Chromium even with its flag, Qt 6 before 6.5): they could tell of
// a password field but cannot be asked, so they are skipped, never taken for having none.
TEST_F(CaptureOnWayland, PasswordFieldOfChromiumOpenedBeforeRecordingIsNeverKept) {
    const auto page = fixture_.folder.path() / "sign-in.html";
    std::ofstream(page) << "<!doctype html><title>Sign in</title><p><input id=user><p><input type=password autofocus>";
    clients_.start({"/usr/lib/chromium/chromium", "--ozone-platform=wayland", "--force-renderer-accessibility",
                    "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--no-first-run", "--no-default-browser-check", "--password-store=basic",
                    "--user-data-dir=" + (fixture_.folder.path() / "chromium").string(), "file://" + page.string()});
    ASSERT_TRUE(spinUntil([&] {
        const auto front = probe_->frontWindow();
        return front && front->title.rfind("Sign in", 0) == 0;
    })) << "Chromium did not show the page";
    askTheApplications();
    AppModel& model = start();
    model.toggleRecording();
    neverKeptThenTheTerminal(model, "chromium-browser");
}

TEST_F(CaptureOnWayland, PasswordFieldOfQt6OpenedBeforeRecordingIsNeverKept) {
    FieldWindow window(FieldWindow::Toolkit::qt, qtOnWayland());
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(window.focus(QStringLiteral("password")));
    askTheApplications();
    AppModel& model = start();
    model.toggleRecording();
    neverKeptThenTheTerminal(model, "password_window");
}

// A wlroots desktop that names no window's process (Wayfire, Hyprland and labwc give none; here
// Sway read through the protocols alone): the sign-in window's password field has the focus
// before Quillory starts, and in another run as it starts (the window opens just after recording
// turned the desktop's support on, so it joins the bus, but set its focus before anyone
// listened). Neither is kept; the terminal brought to the front after is recorded.
TEST_F(CaptureOnWayland, AWindowThatNamesNoProcessOpenedBeforeRecordingOrAsItBeginsIsNeverKept) {
    fixture_.settings->values["skipsUnchangedScreens"] = false;
    probe_ = wayland::openScreen(alteredSway());
    askTheApplications();
    for (const bool openedBefore : {true, false}) {
        SCOPED_TRACE(openedBefore ? "opened before recording" : "opened as recording begins");
        std::optional<FieldWindow> window;
        if (openedBefore) {
            window.emplace(FieldWindow::Toolkit::qt, qtOnWayland());
            ASSERT_TRUE(window->ready() && window->focus("password"));
        }
        AppModel& model = start({}, wayland::openScreen(alteredSway()));
        // The library is the same for both runs.
        const std::size_t before = rows().size();
        model.toggleRecording();
        if (!openedBefore) {
            window.emplace(FieldWindow::Toolkit::qt, qtOnWayland());
            ASSERT_TRUE(window->ready() && window->focus("password"));
        }
        std::optional<ScreenWindow> front;
        ASSERT_TRUE(spinUntil([&] { return (front = probe_->frontWindow()) && front->app.isAnyOf({"password_window"}); }));
        ASSERT_EQ(front->app.pid, 0) << "the screen names the window's process";
        neverKeptThenTheTerminal(model, "password_window", before);

        model.toggleRecording();
        clients_.stopLast();
        ASSERT_TRUE(spinUntil([&] { return !windowOf(*probe_, "foot"); }));
        window.reset();
        fixture_.release();
        session_.reset();
    }
}

// A program started through a link, as python3 stands for python3.11 (whose Qt windows take the
// application id "python3" from the file's name): where the desktop names no window's process,
// the window is matched to it by the name it was started by. Opened before recording, while the
// desktop's support was off, it is not on the bus: the status asks to start it again, and once
// started again it tells of its password field.
TEST_F(CaptureOnWayland, AWindowThatNamesNoProcessOfAProgramStartedThroughALinkOpenedBeforeRecordingIsAskedToStartItAgain) {
    fixture_.settings->values["skipsUnchangedScreens"] = false;
    probe_ = wayland::openScreen(alteredSway());
    askTheApplications();
    const auto file = fixture_.folder.path() / "sign-in.2";
    std::filesystem::copy_file(QStandardPaths::findExecutable(QStringLiteral(QUILLORY_PASSWORD_WINDOW)).toStdString(), file);
    const auto link = fixture_.folder.path() / "sign-in";
    std::filesystem::create_symlink(file.filename(), link);
    FieldWindow::Options options = qtOnWayland();
    options.program = QString::fromStdString(link.string());
    std::optional<FieldWindow> window(std::in_place, FieldWindow::Toolkit::qt, options);
    ASSERT_TRUE(window->ready() && window->focus("password"));
    AppModel& model = start({}, wayland::openScreen(alteredSway()));
    model.toggleRecording();
    std::optional<ScreenWindow> front;
    ASSERT_TRUE(spinUntil([&] { return (front = probe_->frontWindow()) && front->app.isAnyOf({"sign-in"}); }));
    ASSERT_EQ(front->app.pid, 0) << "the screen names the window's process";

    const QString startItAgain =
        QStringLiteral(": quit it (every window of it) and start it again so that it can be asked about password fields");
    bool asked = false;
    for (int capture = 0; capture < 5 && !asked; ++capture) {
        captureOnce();
        asked = model.status().endsWith(startItAgain);
    }
    EXPECT_TRUE(asked) << model.status().toStdString();
    EXPECT_TRUE(rows().empty()) << "a screenshot of the focused password field was kept";

    window.reset();
    window.emplace(FieldWindow::Toolkit::qt, options);
    ASSERT_TRUE(window->ready() && window->focus("password"));
    ASSERT_TRUE(spinUntil([&] { return (front = probe_->frontWindow()) && front->app.isAnyOf({"sign-in"}); }));
    bool told = false;
    for (int capture = 0; capture < 20 && !told; ++capture) {
        captureOnce();
        told = model.status() == AppModel::secureInputSkipped();
    }
    EXPECT_TRUE(told) << "started again, it did not tell of its password field: " << model.status().toStdString();
    neverKeptThenTheTerminal(model, "sign-in");
}

// Without any accessibility bus no application can be asked: a terminal, which could never
// show itself there, is recorded; an application that could is skipped.
TEST_F(CaptureOnWayland, WithNoAccessibilityBusATerminalIsRecordedAndAnApplicationThatCouldTellIsNot) {
    const ScopedEnvironment noBus("AT_SPI_BUS_ADDRESS", "unix:path=" + (fixture_.folder.path() / "no-bus").string());
    FieldWindow window(FieldWindow::Toolkit::qt, qtOnWayland());
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(window.focus(QStringLiteral("plain")));
    askTheApplications();
    AppModel& model = start();
    model.toggleRecording();
    neverKeptThenTheTerminal(model, "password_window");
}

// KeePassXC through Qt's Wayland plugin: excluded by the default list whether its desktop entry
// names it or only its window does, in front and beside the terminal, until it closes.
TEST_F(CaptureOnWayland, KeePassXCOnScreenSkipsEveryCaptureWhileItIsUp) {
    struct Case {
        const char* what;
        bool desktopEntries;
    };
    std::size_t taken = 0;
    for (const Case& c : {Case{"with its desktop entry", true}, Case{"without a desktop entry", false}}) {
        SCOPED_TRACE(c.what);
        write(std::string("beside the password manager, ") + c.what);
        showLedger();
        wayland::WaylandScreenOptions options;
        if (!c.desktopEntries)
            options.identities = std::make_shared<AppIdentities>(std::vector<std::filesystem::path>{},
                                                                 std::vector<std::string>{});
        AppModel& model = start({}, wayland::openScreen(options));
        model.toggleRecording();
        fixture_.settle();
        // The library is the same for every case.
        const std::size_t first = rows().size();
        ASSERT_EQ(first, taken + 1) << model.status().toStdString();

        clients_.start({"keepassxc"}, {"QT_QPA_PLATFORM=wayland"});
        ASSERT_TRUE(spinUntil([&] { return windowOf(*probe_, keepassxc).has_value(); }));
        EXPECT_TRUE(spinUntil([&] {
            const auto front = probe_->frontWindow();
            return front && front->app.isAnyOf({keepassxc});
        }));
        writeAndWait("while it is in front");
        fixture_.advance(interval);
        EXPECT_EQ(model.status(), "Skipped an excluded app");

        focusLedger();
        for (int step = 0; step < 2; ++step) {
            writeAndWait("beside it, step " + std::to_string(step));
            fixture_.advance(interval);
            EXPECT_EQ(model.status(), "Skipped: an excluded app is visible");
        }
        EXPECT_EQ(rows().size(), first);

        clients_.stopLast();
        ASSERT_TRUE(spinUntil([&] { return !windowOf(*probe_, keepassxc); }));
        writeAndWait("after it closed");
        fixture_.advance(interval);
        taken = rows().size();
        EXPECT_EQ(taken, first + 1) << model.status().toStdString();
        EXPECT_TRUE(model.isRecording());

        clients_.stopLast();  // the terminal
        ASSERT_TRUE(spinUntil([&] { return !windowOf(*probe_, "foot"); }));
        fixture_.release();
    }
}

// Windows that keep the output out while they are up: one that names no application (it could
// be an excluded one), and Quillory's own where it cannot be placed: on a desktop that does not
// say where windows lie (the protocols alone), when its view cannot be matched to it, or when
// the compositor's reading fails. Neither appears in a stored picture.
TEST_F(CaptureOnWayland, WindowsThatCannotBeToldApartOrPlacedKeepTheOutputOut) {
    const auto retitle = [](std::vector<wayland::CompositorView>& views) {
        for (auto& view : views)
            if (view.appId == "quillory") view.title += " (renamed meanwhile)";
    };
    const auto fail = [](std::vector<wayland::CompositorView>&) { throw ScreenError("Sway did not answer."); };
    struct Case {
        const char* what;
        const char* appId;
        wayland::WaylandScreenOptions options;
        QString inFront;
        QString beside;
    };
    const QString ownBeside = "Skipped while a Quillory window is on the screen";
    const Case cases[] = {
        {"a window that names no application", nullptr, {}, "Waiting for an active application",
         "Skipped: a window on screen does not say which app it belongs to"},
        {"a Quillory window on a desktop that does not place it", "quillory", alteredSway(),
         AppModel::quilloryIsInFront(), ownBeside},
        {"a Quillory window whose view cannot be matched", "quillory", alteredSway(retitle),
         AppModel::quilloryIsInFront(), ownBeside},
        {"a Quillory window while Sway's reading fails", "quillory", alteredSway(fail), AppModel::quilloryIsInFront(),
         ownBeside},
    };
    std::size_t taken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(std::string("next to ") + c.what);
        showLedger();
        AppModel& model = start({}, wayland::openScreen(c.options));
        model.toggleRecording();
        fixture_.settle();
        // The library is the same for every case.
        const std::size_t first = rows().size();
        ASSERT_EQ(first, taken + 1) << model.status().toStdString();

        bare(clients_, c.what, magenta, c.appId);
        ASSERT_TRUE(spinUntil([&] { return windowTitled(*probe_, c.what).has_value(); }));
        ASSERT_TRUE(spinUntil([&] {
            const auto front = probe_->frontWindow();
            return front && front->title == c.what;
        }));
        writeAndWait("while it is in front");
        fixture_.advance(interval);
        EXPECT_EQ(model.status(), c.inFront);

        focusLedger();
        for (int step = 0; step < 2; ++step) {
            writeAndWait("beside it, step " + std::to_string(step));
            fixture_.advance(interval);
            EXPECT_EQ(model.status(), c.beside);
        }
        EXPECT_EQ(rows().size(), first);

        clients_.stopLast();
        ASSERT_TRUE(spinUntil([&] { return !windowTitled(*probe_, c.what); }));
        writeAndWait("after it closed");
        fixture_.advance(interval);
        const auto memories = rows();
        taken = memories.size();
        ASSERT_EQ(taken, first + 1) << model.status().toStdString();
        for (const Memory& memory : memories) {
            const QImage stored = picture(memory);
            ASSERT_FALSE(stored.isNull());
            EXPECT_EQ(pixelsNear(stored, magenta), 0) << memory.filename;
        }

        clients_.stopLast();
        ASSERT_TRUE(spinUntil([&] { return !windowOf(*probe_, "foot"); }));
        fixture_.release();
    }
}

// Where Sway says where windows lie, a Quillory window keeps nothing out: on another workspace
// it is not on screen, and tiled beside the terminal it is painted over at its place. No stored
// picture holds its pixels.
TEST_F(CaptureOnWayland, OurWindowOnAnotherWorkspaceOrBesideTheTerminalIsLeftOutOfThePicture) {
    write("a ledger beside our window");
    const ScreenWindow foot = showLedger();
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    ASSERT_EQ(rows().size(), 1u) << model.status().toStdString();

    bare(clients_, "our window", magenta, "quillory");
    ASSERT_TRUE(spinUntil([&] { return windowTitled(*probe_, "our window").has_value(); }));
    const auto ourWindow = [&] { return windowTitled(*probe_, "our window"); };
    moveTo("[title=\"^our window$\"]", 2, ourWindow);
    writeAndWait("Entry 1: while our window is on workspace 2");
    fixture_.advance(interval);
    ASSERT_EQ(rows().size(), 2u) << model.status().toStdString();
    const Memory aside = rows().front();
    EXPECT_EQ(aside.bundleID, "foot");
    EXPECT_LT(coveredShare(picture(aside), foot.frame), 0.01) << "nothing of ours was on screen to paint over";
    EXPECT_NE(aside.text.find("workspace 2"), std::string::npos) << aside.text;

    moveTo("[title=\"^our window$\"]", 1, ourWindow);
    std::optional<ScreenWindow> ours;
    ASSERT_TRUE(spinUntil([&] {
        ours = ourWindow();
        return ours && ours->frame.width < 1920;
    }));
    writeAndWait("Entry 2: while our window is beside the ledger");
    fixture_.advance(interval);
    ASSERT_EQ(rows().size(), 3u) << model.status().toStdString();
    const Memory beside = rows().front();
    EXPECT_EQ(beside.bundleID, "foot");
    EXPECT_NE(beside.text.find("beside the ledger"), std::string::npos) << beside.text;
    EXPECT_GT(coveredShare(picture(beside), ours->frame), 0.95) << "our window is painted over where it lies";
    for (const Memory& memory : rows()) EXPECT_EQ(pixelsNear(picture(memory), magenta), 0) << memory.filename;
    EXPECT_TRUE(model.isRecording());
}

// An excluded application keeps the screen out while it shows on any output, and not while it
// waits on a workspace out of sight.
TEST_F(CaptureOnWayland, AnExcludedApplicationOnAnotherWorkspaceKeepsNothingOut) {
    constexpr std::uint32_t green = 0x30c040;
    write("a ledger beside the password manager");
    showLedger();
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    ASSERT_EQ(rows().size(), 1u) << model.status().toStdString();

    bare(clients_, "Passwords", green, keepassxc);
    ASSERT_TRUE(spinUntil([&] { return windowTitled(*probe_, "Passwords").has_value(); }));
    const auto passwords = [&] { return windowTitled(*probe_, "Passwords"); };
    moveTo("[title=\"^Passwords$\"]", 2, passwords);
    writeAndWait("while it waits on workspace 2");
    fixture_.advance(interval);
    EXPECT_EQ(rows().size(), 2u) << model.status().toStdString();

    moveTo("[title=\"^Passwords$\"]", 1, passwords);
    writeAndWait("while it is beside the ledger");
    fixture_.advance(interval);
    EXPECT_EQ(model.status(), "Skipped: an excluded app is visible");
    EXPECT_EQ(rows().size(), 2u);
    for (const Memory& memory : rows()) EXPECT_EQ(pixelsNear(picture(memory), green), 0) << memory.filename;
}

// The program itself on the compositor, known as ours by the application id Qt gives it: on
// another workspace it keeps nothing out, tiled beside the terminal it is painted over, and
// behind the terminal's tab its tab is.
TEST_F(CaptureOnWayland, TheProgramsOwnWindowIsLeftOutOfThePictures) {
    write("beside the program");
    showLedger();
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    ASSERT_EQ(rows().size(), 1u) << model.status().toStdString();

    const Home home;
    QProcessEnvironment environment = home.environment(true);
    environment.insert("QT_QPA_PLATFORM", "wayland");
    environment.insert("WAYLAND_DISPLAY", qEnvironmentVariable("WAYLAND_DISPLAY"));
    Program quillory(home, QStringLiteral(QUILLORY_PROGRAM), {}, environment);
    ASSERT_TRUE(quillory.answers());
    std::optional<ScreenWindow> own;
    ASSERT_TRUE(spinUntil([&] {
        for (const ScreenWindow& window : probe_->windows())
            if (window.app.ours) own = window;
        return own.has_value();
    })) << "no window of the program is known as ours";
    EXPECT_EQ(own->app.id, "quillory");

    const auto program = [&] { return windowOf(*probe_, "quillory"); };
    moveTo("[app_id=\"^quillory$\"]", 2, program);
    writeAndWait("while its window is on workspace 2");
    fixture_.advance(interval);
    EXPECT_EQ(rows().size(), 2u) << model.status().toStdString();

    moveTo("[app_id=\"^quillory$\"]", 1, program);
    ASSERT_TRUE(spinUntil([&] {
        own = program();
        return own && own->frame.width < 1920 && own->frame.x > 0;
    }));
    writeAndWait("beside its window");
    fixture_.advance(interval);
    ASSERT_EQ(rows().size(), 3u) << model.status().toStdString();
    EXPECT_GT(coveredShare(picture(rows().front()), own->frame), 0.95) << "its window is painted over where it lies";

    // Tabbed with the terminal, behind the terminal's tab: the tab that names it (the right half
    // of the tab bar) is painted over, and nothing of it is read.
    swaymsg("layout tabbed");
    focusLedger();
    ASSERT_TRUE(spinUntil([&] { return !program(); }));
    writeAndWait("in front of its tab");
    fixture_.advance(interval);
    ASSERT_EQ(rows().size(), 4u) << model.status().toStdString();
    const Memory tabbed = rows().front();
    EXPECT_NE(tabbed.text.find("front of its tab"), std::string::npos) << tabbed.text;
    EXPECT_EQ(QString::fromStdString(tabbed.text).indexOf("Quillory", 0, Qt::CaseInsensitive), -1) << tabbed.text;
    EXPECT_GT(coveredShare(picture(tabbed), {960, 0, 960, 20}), 0.95) << "its tab is painted over";
    swaymsg("layout splith");

    quillory.signal(SIGTERM);
    EXPECT_EQ(quillory.exitCode(), 0);
}

// Sway's names of an output's eight transforms, and the names the cases carry.
struct Transform {
    const char* sway;
    const char* name;
    bool portrait;
};

void PrintTo(const Transform& transform, std::ostream* out) { *out << transform.sway; }

class CaptureOnTurnedOutput : public CaptureOnWayland, public ::testing::WithParamInterface<Transform> {
protected:
    void TearDown() override {
        if (waylandFound_) swaymsg("output HEADLESS-1 transform normal");
        CaptureOnWayland::TearDown();
    }
};

// A rotated or mirrored output (a portrait monitor, say) is stored as the person sees it: the
// terminal's text is read, and our window tiled beside it is painted over where it lies.
TEST_P(CaptureOnTurnedOutput, TheTerminalIsReadAndOurWindowBesideItIsLeftOut) {
    write("ledger on a turned screen");
    showLedger();
    bare(clients_, "our window", magenta, "quillory");
    ASSERT_TRUE(spinUntil([&] { return windowTitled(*probe_, "our window").has_value(); }));
    swaymsg(std::string("output HEADLESS-1 transform ") + GetParam().sway);
    const ScreenRect seen = GetParam().portrait ? ScreenRect{0, 0, 1080, 1920} : ScreenRect{0, 0, 1920, 1080};
    std::optional<ScreenWindow> ours;
    ASSERT_TRUE(spinUntil([&] {
        const auto displays = probe_->displays();
        ours = windowTitled(*probe_, "our window");
        const auto terminal = windowOf(*probe_, "foot", "ledger.txt");
        return !displays.empty() && displays[0].frame == seen && ours && ours->frame.width == seen.width / 2 &&
               terminal && terminal->frame.width == seen.width / 2;
    }));
    focusLedger();
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    writeAndWait("Entry 7: the invoice was paid.");
    fixture_.advance(interval);

    const auto memories = rows();
    ASSERT_FALSE(memories.empty()) << model.status().toStdString();
    EXPECT_TRUE(model.isRecording());
    const Memory newest = memories.front();
    EXPECT_NE(newest.text.find("invoice"), std::string::npos) << newest.text;
    for (const Memory& memory : memories) {
        SCOPED_TRACE(memory.filename);
        EXPECT_EQ(memory.bundleID, "foot");
        const QImage stored = picture(memory);
        EXPECT_EQ(stored.size(), QSize(int(seen.width), int(seen.height)));
        EXPECT_EQ(pixelsNear(stored, magenta), 0);
        EXPECT_GT(coveredShare(stored, ours->frame), 0.95) << "our window is painted over where it lies";
    }
}

INSTANTIATE_TEST_SUITE_P(EachTransform, CaptureOnTurnedOutput,
                         ::testing::Values(Transform{"normal", "normal", false}, Transform{"90", "rotated90", true},
                                           Transform{"180", "rotated180", false}, Transform{"270", "rotated270", true},
                                           Transform{"flipped", "flipped", false},
                                           Transform{"flipped-90", "flipped90", true},
                                           Transform{"flipped-180", "flipped180", false},
                                           Transform{"flipped-270", "flipped270", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sway's title bar above our window, and our tab in a tabbed container while the terminal's tab
// is in front, carry our window's title: both are painted over, and neither is read into a
// memory.
TEST_F(CaptureOnWayland, TheTitleBarAndTabOfOurWindowAreLeftOut) {
    struct Case {
        const char* what;
        const char* layout;
    };
    const Case cases[] = {
        {"a title bar above our window beside the terminal", "splith"},
        {"our tab behind the terminal's, the right half of the tab bar", "tabbed"},
    };
    // Either way the top of the output's right half: our title bar, or our tab.
    const ScreenRect title{960, 0, 960, 20};
    // Large enough to be read wherever it shows.
    swaymsg("font pango:DejaVu Sans 22");
    struct Restore {
        ~Restore() { swaymsg("font pango:monospace 10"); }
    } restore;
    write("a ledger beside our titled window");
    showLedger();
    bare(clients_, "Today \u2014 Quillory", magenta, "quillory");
    ASSERT_TRUE(spinUntil([&] { return windowOf(*probe_, "quillory").has_value(); }));
    swaymsg("[app_id=\"^(quillory|foot)$\"] border normal");
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    int entry = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        swaymsg(std::string("layout ") + c.layout);
        focusLedger();
        const bool tabbed = std::string(c.layout) == "tabbed";
        ASSERT_TRUE(spinUntil([&] { return windowOf(*probe_, "quillory").has_value() != tabbed; }));
        const std::size_t before = rows().size();
        writeAndWait("Entry " + std::to_string(++entry) + ": the invoice was paid.");
        fixture_.advance(interval);
        const auto memories = rows();
        ASSERT_EQ(memories.size(), before + 1) << model.status().toStdString();
        const Memory newest = memories.front();
        EXPECT_NE(newest.text.find("invoice"), std::string::npos) << newest.text;
        EXPECT_EQ(QString::fromStdString(newest.text).indexOf("Quillory", 0, Qt::CaseInsensitive), -1) << newest.text;
        const QImage stored = picture(newest);
        EXPECT_GT(coveredShare(stored, title), 0.95);
        EXPECT_EQ(pixelsNear(stored, magenta), 0);
    }
}

// The screen lock as a wlroots session can know it: logind's hint, and nothing at all when no
// locker tells anyone (no logind session, no screen saver), which counts as locked.
TEST_F(CaptureOnWayland, TheLockHintAndAnUnknownLockKeepTheScreenOut) {
    struct Case {
        const char* what;
        Logind says;
        bool stored;
        bool recording;
        QString status;
    };
    const Case cases[] = {
        {"logind's hint set", {true, true}, false, false, "Paused when the screen locked"},
        {"nobody can tell", {false, false}, false, true, "Skipped: Quillory cannot tell whether the screen is locked"},
        {"logind's hint clear", {true, false}, true, true, {}},
    };
    write("a screen behind the lock");
    showLedger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppModel& model = start(c.says);
        model.toggleRecording();
        fixture_.settle();
        fixture_.advance(interval);
        EXPECT_EQ(!rows().empty(), c.stored) << model.status().toStdString();
        EXPECT_EQ(model.isRecording(), c.recording);
        if (!c.status.isEmpty()) {
            EXPECT_EQ(model.status(), c.status);
        }
        fixture_.release();
        session_.reset();
    }
}

}  // namespace
}  // namespace quillory
