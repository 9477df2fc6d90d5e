// The capture step end to end in a Wayland session: the model with the screen backend the
// session chooses (wlroots, in the launcher's headless Sway), the lock state as that backend
// knows it on private buses where the test plays logind, Tesseract and a real library. foot,
// KeePassXC and bare windows are real clients of the compositor. The recording loop runs on
// the fake clock; the screen is real, so the test waits (bounded) for what foot draws.
#include "app/model/app_model.h"
#include "app_shell/program.h"
#include "core/capture/screen_backend.h"
#include "core/capture/screen_fingerprint.h"
#include "core/store/image_vault.h"
#include "platform/accessibility/accessibility_bus.h"
#include "platform/accessibility/accessible_password_fields.h"
#include "platform/accessibility/desktop_accessibility.h"
#include "platform/screen_backends.h"
#include "platform/session/session_signals.h"
#include "platform/wayland/wayland_screen.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"
#include "support/fake_logind.h"
#include "support/password_window/field_window.h"
#include "support/qt_print.h"
#include "wayland/sway_clients.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillory {
namespace {

using namespace quillory::testing;
using namespace std::chrono_literals;

constexpr int interval = 5;
constexpr std::uint32_t magenta = 0xff00ff;
// The application id KeePassXC's windows give.
constexpr const char* keepassxc = "org.keepassxc.KeePassXC";

// Waits as eventually() does, answering D-Bus calls meanwhile: this process plays logind, which
// clients such as KeePassXC ask at start.
bool serving(const std::function<bool()>& condition, std::chrono::milliseconds within = 15s) {
    return eventually(
        [&condition] {
            QCoreApplication::processEvents();
            return condition();
        },
        within);
}

// What logind says of this process's session.
struct Logind {
    bool hasSession = true;
    bool lockedHint = false;
};

// The window of `appId` titled `title` (any title when empty), as `screen` lists it now.
std::optional<ScreenWindow> windowOf(ScreenSource& screen, const std::string& appId, const std::string& title = {}) {
    for (auto& window : screen.windows())
        if (window.app.isAnyOf({appId}) && (title.empty() || window.title == title)) return window;
    return std::nullopt;
}

std::optional<ScreenWindow> windowTitled(ScreenSource& screen, const std::string& title) {
    for (auto& window : screen.windows())
        if (window.title == title) return window;
    return std::nullopt;
}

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

class CaptureOnWayland : public ::testing::Test {
protected:
    // Before the fixture gives the process a runtime folder of its own.
    static void SetUpTestSuite() { waylandFound_ = pinWaylandDisplay(); }

    void SetUp() override {
        if (!waylandFound_) GTEST_SKIP() << "needs a Wayland compositor (run under scripts/with-sway)";
        logindBus_ = busFrom("DBUS_SYSTEM_BUS_ADDRESS", "fake-logind");
        ASSERT_TRUE(logindBus_.isConnected()) << "run under scripts/with-session-bus";
        ASSERT_TRUE(logindBus_.registerService("org.freedesktop.login1"));
        ASSERT_TRUE(logindBus_.registerVirtualObject("/org/freedesktop/login1", &logind_, QDBusConnection::SubPath));

        // The backend the application would choose in this session.
        choice_ = chooseScreenBackend(platform::thisSession(), platform::screenBackends());
        ASSERT_TRUE(choice_.backend) << "no backend serves this Sway session";
        ASSERT_EQ(choice_.backend->name, "wlroots");
        probe_ = wayland::openScreen();
        ASSERT_FALSE(probe_->unavailableReason()) << *probe_->unavailableReason();

        fixture_.settings->values["interval"] = interval;
        fixture_.settings->values["capturesOnAppSwitch"] = false;
        fixture_.settings->values["retentionDays"] = 0;
        // The default exclusions stay: KeePassXC is among them.
    }

    void TearDown() override {
        fixture_.release();
        if (!logindBus_.isConnected()) return;
        logindBus_.unregisterObject("/org/freedesktop/login1");
        logindBus_.unregisterService("org.freedesktop.login1");
        QDBusConnection::disconnectFromBus("fake-logind");
    }

    // The model over the chosen backend's screen (or `screen`), the session layer and the lock
    // state the backend knows, with logind saying `says`.
    AppModel& start(Logind says = {}, std::shared_ptr<ScreenSource> screen = {}) {
        logind_.answersByPid = says.hasSession;
        logind_.lockedHint = says.lockedHint;
        session_ = SessionSignals::onDefaultBuses();
        const auto* session = session_.get();
        EXPECT_TRUE(spinUntil([session] { return session->isReady(); }));
        ModelServices services = fixture_.services();
        services.screen = screen ? std::move(screen) : choice_.backend->openScreen();
        services.session = platform::lockStateFor(choice_.backend, session_);
        services.sleepDelay = session_;
        services.workspace = session_->workspace();
        services.distributed = session_->distributed();
        services.recognizer = std::make_shared<TesseractRecognizer>();
        if (askTheApplications_) {
            services.passwordFields =
                std::make_shared<accessibility::AccessiblePasswordFields>(std::make_shared<accessibility::AccessibilityBus>());
            services.desktopAccessibility = std::make_shared<accessibility::StatusAccessibility>(
                QDBusConnection::sessionBus(), fixture_.folder.path() / "accessibility-turned-on");
        }
        return fixture_.start(std::move(services));
    }

    // The model asks the applications over the accessibility bus, as the program does, and turns
    // the desktop's support on while it records, instead of fakes of both.
    void askTheApplications() { askTheApplications_ = true; }

    // One capture of the loop, run to its end.
    void captureOnce() {
        fixture_.advance(interval);
        ASSERT_TRUE(serving([&] {
            fixture_.settle();
            return !fixture_.model().isCapturing();
        }));
    }

    // A password field of the front application that the session cannot tell apart keeps every
    // capture out; then the terminal brought to the front is recorded.
    void neverKeptThenTheTerminal(AppModel& model, const std::string& appId) {
        for (int capture = 0; capture < 3; ++capture) {
            const auto front = probe_->frontWindow();
            ASSERT_TRUE(front && front->app.isAnyOf({appId}))
                << "the application is not in front: " << (front ? front->app.id : std::string());
            captureOnce();
            // Skipped for the password field, or because the application cannot tell yet.
            EXPECT_TRUE(model.status() == AppModel::secureInputSkipped() || model.status().contains("password field") ||
                        model.status().contains("keyboard focus"))
                << model.status().toStdString();
        }
        EXPECT_TRUE(rows().empty()) << "a screenshot of the focused password field was kept";
        write("ledger after the password");
        showLedger();
        for (int capture = 0; capture < 5 && rows().empty(); ++capture) captureOnce();
        ASSERT_EQ(rows().size(), 1u) << model.status().toStdString();
        EXPECT_EQ(rows().front().bundleID, "foot");
    }

    // foot with readable black text on white, showing the last lines of the ledger as they are
    // appended; on screen and in front.
    ScreenWindow showLedger() {
        clients_.start({"foot", "--log-level=error", "--title", "ledger.txt", "-o", "colors.background=ffffff", "-o",
                        "colors.foreground=000000", "-f", "DejaVu Sans Mono:size=14", "tail", "-n", "8", "-f",
                        ledger_.string()},
                       // foot needs a UTF-8 locale, and the tests' own may not be installed.
                       {"LC_ALL=C.UTF-8"});
        std::optional<ScreenWindow> foot;
        EXPECT_TRUE(serving([&] { return (foot = windowOf(*probe_, "foot", "ledger.txt")).has_value(); }));
        if (!foot) throw std::runtime_error("foot did not appear");
        focusLedger();
        return *foot;
    }

    void focusLedger() {
        swaymsg("[app_id=\"^foot$\"] focus");
        EXPECT_TRUE(serving([&] {
            const auto front = probe_->frontWindow();
            return front && front->title == "ledger.txt";
        }));
    }

    void write(const std::string& line) { std::ofstream(ledger_, std::ios::app) << line << '\n'; }

    // Moves the window that Sway's `criteria` pick to `workspace` (1 is the one in sight), waits
    // until `find` sees it shown there or gone from sight and the terminal took the room left
    // (Sway places a window once it drew at its new size), and brings the terminal to the front.
    void moveTo(const std::string& criteria, int workspace, const std::function<std::optional<ScreenWindow>()>& find) {
        swaymsg(criteria + " move container to workspace " + std::to_string(workspace));
        const bool inSight = workspace == 1;
        ASSERT_TRUE(serving([&] {
            const auto terminal = windowOf(*probe_, "foot", "ledger.txt");
            return find().has_value() == inSight && terminal && (terminal->frame.width < 1920) == inSight;
        }));
        focusLedger();
    }

    std::optional<Fingerprint> fingerprintNow() {
        return ScreenFingerprint::make(probe_->screenshot(probe_->displays().at(0)).image.view(), 192);
    }

    // The screen once it stood still for a quarter of a second: the terminal drew all it had to
    // (after a window beside it came or went, say).
    std::optional<Fingerprint> stillScreen() {
        auto last = fingerprintNow();
        int still = 0;
        EXPECT_TRUE(serving([&] {
            const auto now = fingerprintNow();
            still = ScreenFingerprint::moved(last, now, 2) == 0 ? still + 1 : 0;
            last = now;
            return still >= 5;
        })) << "the screen does not stand still";
        return last;
    }

    // Writes a line and waits until the screen shows it.
    void writeAndWait(const std::string& line) {
        const auto before = stillScreen();
        write(line);
        ASSERT_TRUE(serving([&] { return ScreenFingerprint::moved(before, fingerprintNow(), 2) > 0; }))
            << "foot did not show: " << line;
        stillScreen();
    }

    std::vector<Memory> rows() { return fixture_.model().store()->fetch("", std::nullopt, std::nullopt, 1000, true); }

    QImage picture(const Memory& memory) {
        AppModel& model = fixture_.model();
        const auto jpeg = ImageVault::picture(model.store()->images() / memory.filename, model.vault());
        if (!jpeg) return {};
        return QImage::fromData(jpeg->data(), int(jpeg->size()), "JPEG");
    }

    static inline bool waylandFound_ = false;
    bool askTheApplications_ = false;
    ModelFixture fixture_;
    FakeLogind logind_;
    QDBusConnection logindBus_{"none"};
    ScreenChoice choice_;
    std::unique_ptr<ScreenSource> probe_;
    std::shared_ptr<SessionSignals> session_;
    Clients clients_;
    std::filesystem::path ledger_ = fixture_.folder.path() / "ledger.txt";
};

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
    ASSERT_TRUE(serving([&] {
        const auto front = probe_->frontWindow();
        return front && front->title.rfind("Sign in", 0) == 0;
    }, 60s)) << "Chromium did not show the page";
    askTheApplications();
    AppModel& model = start();
    model.toggleRecording();
    neverKeptThenTheTerminal(model, "chromium-browser");
}

// The tests' Qt sign-in window on Qt's Wayland plugin, left to join the bus as Qt does.
FieldWindow::Options qtOnWayland() {
    FieldWindow::Options options;
    options.alwaysOn = false;
    options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return options;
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

// Without any accessibility bus no application can be asked: a terminal, which could never
// show itself there, is recorded; an application that could is skipped.
TEST_F(CaptureOnWayland, WithNoAccessibilityBusATerminalIsRecordedAndAnApplicationThatCouldTellIsNot) {
    const QByteArray before = qgetenv("AT_SPI_BUS_ADDRESS");
    qputenv("AT_SPI_BUS_ADDRESS", QByteArray("unix:path=") + (fixture_.folder.path() / "no-bus").c_str());
    FieldWindow window(FieldWindow::Toolkit::qt, qtOnWayland());
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(window.focus(QStringLiteral("plain")));
    askTheApplications();
    AppModel& model = start();
    model.toggleRecording();
    neverKeptThenTheTerminal(model, "password_window");
    if (before.isNull()) qunsetenv("AT_SPI_BUS_ADDRESS");
    else qputenv("AT_SPI_BUS_ADDRESS", before);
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
        ASSERT_TRUE(serving([&] { return windowOf(*probe_, keepassxc).has_value(); }, 60s));
        EXPECT_TRUE(serving([&] {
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
        ASSERT_TRUE(serving([&] { return !windowOf(*probe_, keepassxc); }));
        writeAndWait("after it closed");
        fixture_.advance(interval);
        taken = rows().size();
        EXPECT_EQ(taken, first + 1) << model.status().toStdString();
        EXPECT_TRUE(model.isRecording());

        clients_.stopLast();  // the terminal
        ASSERT_TRUE(serving([&] { return !windowOf(*probe_, "foot"); }));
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
        ASSERT_TRUE(serving([&] { return windowTitled(*probe_, c.what).has_value(); }));
        ASSERT_TRUE(serving([&] {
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
        ASSERT_TRUE(serving([&] { return !windowTitled(*probe_, c.what); }));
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
        ASSERT_TRUE(serving([&] { return !windowOf(*probe_, "foot"); }));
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
    ASSERT_TRUE(serving([&] { return windowTitled(*probe_, "our window").has_value(); }));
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
    ASSERT_TRUE(serving([&] {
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
    ASSERT_TRUE(serving([&] { return windowTitled(*probe_, "Passwords").has_value(); }));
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
    ASSERT_TRUE(serving([&] {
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
    ASSERT_TRUE(serving([&] {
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
    ASSERT_TRUE(serving([&] { return !program(); }));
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
    ASSERT_TRUE(serving([&] { return windowTitled(*probe_, "our window").has_value(); }));
    swaymsg(std::string("output HEADLESS-1 transform ") + GetParam().sway);
    const ScreenRect seen = GetParam().portrait ? ScreenRect{0, 0, 1080, 1920} : ScreenRect{0, 0, 1920, 1080};
    std::optional<ScreenWindow> ours;
    ASSERT_TRUE(serving([&] {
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
    ASSERT_TRUE(serving([&] { return windowOf(*probe_, "quillory").has_value(); }));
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
        ASSERT_TRUE(serving([&] { return windowOf(*probe_, "quillory").has_value() != tabbed; }));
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
