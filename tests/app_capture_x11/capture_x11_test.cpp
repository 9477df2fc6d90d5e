// The capture step end to end: the model with the X11 screen layer, the session layer on
// private buses, Tesseract and a real library, on the launcher's Xvfb (2560x1440, openbox)
// with xterm windows. The recording loop runs on the fake clock; the screen is real, so the
// test waits (bounded) for what xterm draws.
#include "app/model/app_model.h"
#include "core/capture/screen_fingerprint.h"
#include "platform/accessibility/accessibility_bus.h"
#include "platform/accessibility/accessible_password_fields.h"
#include "platform/session/session_signals.h"
#include "platform/x11/keyboard_grab.h"
#include "platform/x11/x11_screen.h"
#include "support/app/model_fixture.h"
#include "support/password_window/field_window.h"
#include "support/piped_program.h"
#include "support/qt_print.h"
#include "support/scratch.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QRegularExpression>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace quillory {
namespace {

using namespace quillory::testing;

// An xterm with readable black text on white that shows the last lines of a file as they are
// appended.
class LedgerXterm {
public:
    LedgerXterm(const std::filesystem::path& file, const std::string& windowClass, const std::string& geometry)
        : process_({"xterm", "-class", windowClass, "-T", "ledger.txt", "-bg", "white", "-fg", "black", "-b", "24", "-fa",
                    "DejaVu Sans Mono", "-fs", "14", "-geometry", geometry, "-e", "tail", "-n", "8", "-f",
                    file.string()}) {}
    pid_t pid() const { return process_.pid(); }

private:
    ChildProcess process_;
};

// Waits until a window of `id` from process `pid` is on screen.
ScreenWindow waitForWindow(ScreenSource& screen, const std::string& id, pid_t pid) {
    std::optional<ScreenWindow> found;
    waitUntil([&] {
        for (const auto& window : screen.windows())
            if (window.app.id == id && window.app.pid == pid) found = window;
        return found.has_value();
    });
    if (!found) throw std::runtime_error("the " + id + " window did not appear");
    return *found;
}

class CaptureOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb)";
        x11::X11ScreenOptions options;
        options.identities = std::make_shared<AppIdentities>(std::vector<std::filesystem::path>{},
                                                             std::vector<std::string>{});
        screen_ = x11::openScreen(options);
        ASSERT_FALSE(screen_->unavailableReason()) << *screen_->unavailableReason();
        probe_ = x11::openScreen(options);
        session_ = SessionSignals::onDefaultBuses();
        const auto* session = session_.get();
        ASSERT_TRUE(waitUntil([session] {
            QCoreApplication::processEvents();
            return session->isReady();
        }));

        fixture_.settings->values["interval"] = 2;
        fixture_.settings->values["capturesOnAppSwitch"] = false;
        fixture_.settings->values["retentionDays"] = 0;
        fixture_.settings->values["excludedBundles"] = QStringList{"vault"};
    }

    // The model over the real layers; `change` replaces more of its services.
    AppModel& start(const std::function<void(ModelServices&)>& change = {}) {
        ModelServices services = fixture_.services();
        services.screen = screen_;
        services.session = session_;
        services.sleepDelay = session_;
        services.workspace = session_->workspace();
        services.distributed = session_->distributed();
        services.recognizer = std::make_shared<TesseractRecognizer>();
        if (change) change(services);
        return fixture_.start(std::move(services));
    }

    // The ledger xterm, on screen and active.
    ScreenWindow showLedger(const std::string& windowClass = "Ledger", const std::string& geometry = "150x6+40+40") {
        ledgers_.push_back(std::make_unique<LedgerXterm>(ledger_, windowClass, geometry));
        const ScreenWindow window = waitForWindow(*screen_, appId(windowClass), ledgers_.back()->pid());
        activate(window.id);
        // Where the window manager put it.
        return findWindow(screen_->windows(), window.id).value_or(window);
    }

    // The id the screen layer gives a window of this class (no desktop entries here).
    static std::string appId(std::string windowClass) {
        for (char& c : windowClass) c = char(std::tolower(static_cast<unsigned char>(c)));
        return windowClass;
    }

    // Appends a line to the ledger.
    void write(const std::string& line) { std::ofstream(ledger_, std::ios::app) << line << '\n'; }

    // Waits until the screen differs from what it showed when `since` was taken.
    bool waitForChange(const std::optional<Fingerprint>& since) {
        const ScreenDisplay display = probe_->displays().at(0);
        return waitUntil([&] {
            const auto now = ScreenFingerprint::make(probe_->screenshot(display).image.view(), 192);
            return ScreenFingerprint::moved(since, now, 2) > 0;
        });
    }
    std::optional<Fingerprint> fingerprintNow() {
        return ScreenFingerprint::make(probe_->screenshot(probe_->displays().at(0)).image.view(), 192);
    }

    std::vector<Memory> rows() { return fixture_.rows(); }
    QImage picture(const Memory& memory) { return fixture_.picture(memory); }

    ModelFixture fixture_;
    std::shared_ptr<ScreenSource> screen_;
    std::unique_ptr<ScreenSource> probe_;
    std::shared_ptr<SessionSignals> session_;
    std::filesystem::path ledger_ = fixture_.folder.path() / "ledger.txt";
    std::vector<std::unique_ptr<LedgerXterm>> ledgers_;
};

TEST_F(CaptureOnX11, AMinuteOfAChangingXtermGivesItsScreenshots) {
    write("ledger opened");
    showLedger();
    AppModel& model = start();

    // Every second a line; a capture every two seconds, each after the screen showed the change.
    model.toggleRecording();
    fixture_.settle();
    for (int second = 2; second < 60; second += 2) {
        const auto before = fingerprintNow();
        write("Entry " + std::to_string(second - 1) + ": the invoice was paid.");
        write("The receipt for entry " + std::to_string(second) + " is filed.");
        ASSERT_TRUE(waitForChange(before)) << "xterm did not show the new lines";
        fixture_.advance(2);
    }
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    const auto memories = rows();
    EXPECT_EQ(memories.size(), 30u) << "one screenshot per change";
    static const QRegularExpression uuid("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.jpg$");
    for (const Memory& memory : memories) {
        SCOPED_TRACE(memory.filename);
        EXPECT_EQ(memory.bundleID, "ledger");
        EXPECT_EQ(memory.appName, "Ledger");
        EXPECT_EQ(memory.title, "ledger.txt");
        EXPECT_TRUE(uuid.match(QString::fromStdString(memory.filename)).hasMatch());
        EXPECT_TRUE(std::filesystem::exists(model.store()->images() / memory.filename));
    }
    ASSERT_FALSE(memories.empty());
    // Recognised anew each time: the newest holds the newest line (columns of a terminal may
    // be read one after another, so words are looked for, not the line).
    EXPECT_NE(memories.front().text.find("58"), std::string::npos) << memories.front().text;
    EXPECT_NE(memories.front().text.find("receipt"), std::string::npos) << memories.front().text;
    EXPECT_TRUE(std::filesystem::is_empty(model.libraryRoot() / "Pending"));
    const QImage newest = picture(memories.front());
    EXPECT_EQ(newest.width(), 2048) << "the 2560-wide screen is scaled down";
    EXPECT_EQ(newest.height(), 1152);
}

TEST_F(CaptureOnX11, AStaticWindowIsStoredOnce) {
    write("nothing moves here");
    showLedger();
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    fixture_.advance(20);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(model.status(), "Skipped an unchanged screen");
}

TEST_F(CaptureOnX11, AnExcludedApplicationPartlyOnScreenKeepsEverythingOut) {
    write("private");
    showLedger("Vault", "60x10+2300+600");  // mostly beyond the right edge
    showLedger();
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    fixture_.advance(4);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(model.status(), "Skipped: an excluded app is visible");
}

TEST_F(CaptureOnX11, OurOwnWindowIsPaintedOverInTheStoredPicture) {
    write("beside our window");
    const TestWindow own(WindowSpec{{1600, 200, 600, 400}, 0xff00ff, false});
    const ScreenWindow ledger = showLedger();
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    const auto memories = rows();
    ASSERT_EQ(memories.size(), 1u) << model.status().toStdString();
    const QImage stored = picture(memories[0]);
    ASSERT_FALSE(stored.isNull());
    const double scale = stored.width() / 2560.0;
    const QColor covered = stored.pixelColor(int(1900 * scale), int(400 * scale));
    EXPECT_NEAR(covered.red(), ScreenSource::coverRed, 8);
    EXPECT_NEAR(covered.green(), ScreenSource::coverGreen, 8);
    EXPECT_NEAR(covered.blue(), ScreenSource::coverBlue, 8);
    const QColor page = stored.pixelColor(int((ledger.frame.x + 400) * scale),
                                          int((ledger.frame.y + ledger.frame.height - 30) * scale));
    EXPECT_GT(page.lightness(), 230) << "the xterm itself is recorded";
}

TEST_F(CaptureOnX11, AKeyboardGrabOfAnotherClientKeepsTheScreenOut) {
    write("typing a password elsewhere");
    showLedger();
    AppModel& model = start();
    KeyboardGrab prompt;
    ASSERT_TRUE(prompt.held());

    model.toggleRecording();
    fixture_.settle();
    fixture_.advance(4);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(model.status(), AppModel::secureInputSkipped());
    EXPECT_TRUE(model.secureInputPaused());

    prompt.release();
    fixture_.advance(2);
    EXPECT_EQ(rows().size(), 1u);
}

// GnuPG's Qt passphrase prompt holds the keyboard only while its entry has the focus: a click
// beside its buttons, or Tab, takes the focus from the entry and lets the keyboard go, while the
// prompt stays up in front with the passphrase typed. Nothing of it is kept until it is gone.
TEST_F(CaptureOnX11, NoScreenshotIsKeptOfGnuPGsQtPromptAfterItsEntryLetsTheKeyboardGo) {
    write("a ledger before the passphrase");
    const ScreenWindow ledger = showLedger();
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    ASSERT_EQ(rows().size(), 1u) << model.status().toStdString();

    // The tests themselves draw off screen.
    std::optional<PipedProgram> prompt(std::in_place, std::vector<std::string>{"env", "QT_QPA_PLATFORM=xcb", "pinentry-qt"});
    ASSERT_EQ(prompt->readLine(), "OK Pleased to meet you");
    ASSERT_TRUE(prompt->send("SETDESC Please enter the passphrase to unlock the key"));
    ASSERT_EQ(prompt->readLine(), "OK");
    ASSERT_TRUE(prompt->send("GETPIN"));
    std::optional<ScreenWindow> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = screen_->frontWindow()) && shown->app.id == "pinentry-qt"; }));
    ASSERT_EQ(run({"xdotool", "type", "--delay", "30", "hunter2"}), 0);
    fixture_.advance(2);
    EXPECT_EQ(model.status(), AppModel::secureInputSkipped());

    ASSERT_EQ(run({"xdotool", "key", "Tab"}), 0);
    const x11::Connection connection{std::string()};
    x11::KeyboardGrabProbe keyboard(connection);
    ASSERT_TRUE(waitUntil([&] { return !keyboard.held(); })) << "the keyboard is still held";
    for (int capture = 0; capture < 3; ++capture) {
        fixture_.advance(2);
        EXPECT_EQ(model.status(), AppModel::secureInputSkipped()) << "after the entry let the keyboard go";
    }
    EXPECT_EQ(rows().size(), 1u) << "a screenshot of the prompt was kept";
    ASSERT_EQ(screen_->frontWindow()->id, shown->id) << "the prompt went";

    // Gone, it leaves the ledger, which is recorded again.
    prompt.reset();
    activate(ledger.id);
    write("a ledger after the passphrase");
    ASSERT_TRUE(waitUntil([&] {
        fixture_.advance(2);
        return rows().size() == 2u;
    })) << model.status().toStdString();
    EXPECT_EQ(rows().front().bundleID, "ledger");
}

TEST_F(CaptureOnX11, AFocusedPasswordFieldKeepsTheScreenOut) {
    FieldWindow window(FieldWindow::Toolkit::qt);
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(window.focus("password"));
    auto fields = std::make_shared<accessibility::AccessiblePasswordFields>(std::make_shared<accessibility::AccessibilityBus>());
    // Qt's bridge joins the accessibility bus in its own time: recording starts once it has.
    ASSERT_TRUE(spinUntil([&fields, &window] {
        std::optional<PasswordFocus> focused;
        fields->request({window.pid(), {}, {}}, [&focused](PasswordFocus f) { focused = f; });
        return spinUntil([&focused] { return focused.has_value(); }) && *focused == PasswordFocus::password;
    }));
    AppModel& model = start([&fields](ModelServices& s) { s.passwordFields = fields; });

    model.toggleRecording();
    // The answer comes from the bus, on no worker of the model's.
    ASSERT_TRUE(spinUntil([&] {
        fixture_.settle();
        return model.status() == AppModel::secureInputSkipped();
    }));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(model.secureInputPaused());

    ASSERT_TRUE(window.focus("plain"));
    fixture_.advance(2);
    ASSERT_TRUE(spinUntil([&] {
        fixture_.settle();
        return !rows().empty();
    }));
    EXPECT_EQ(rows().front().bundleID, "password_window");
}

TEST_F(CaptureOnX11, AScreenSaverGoingActiveStopsTheScreenshots) {
    QDBusConnection saver = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-screen-saver");
    ASSERT_TRUE(saver.registerService("org.freedesktop.ScreenSaver"));
    write("before the screen saver");
    showLedger();
    AppModel& model = start();
    model.toggleRecording();
    fixture_.settle();
    ASSERT_EQ(rows().size(), 1u);

    auto active = QDBusMessage::createSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged");
    active << true;
    ASSERT_TRUE(saver.send(active));
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return !model.isRecording();
    })) << "the screen saver was not heard";
    EXPECT_EQ(model.status(), "Paused when the screen locked");

    const auto before = fingerprintNow();
    write("while the screen saver runs");
    ASSERT_TRUE(waitForChange(before));
    fixture_.advance(10);
    EXPECT_EQ(rows().size(), 1u);
    saver.unregisterService("org.freedesktop.ScreenSaver");
    QDBusConnection::disconnectFromBus("fake-screen-saver");
}

TEST(CaptureOnWayland, AWaylandSessionNeverCapturesAndSaysWhy) {
    const ScopedEnvironment wayland("XDG_SESSION_TYPE", "wayland");
    ModelFixture fixture;
    ModelServices services = fixture.services();
    services.screen = x11::openScreen();
    AppModel& model = fixture.start(std::move(services));
    ASSERT_TRUE(model.screenUnavailableReason());
    EXPECT_TRUE(model.screenUnavailableReason()->contains("Wayland")) << model.screenUnavailableReason()->toStdString();
    EXPECT_EQ(model.firstRun(), FirstRun::permission);
    model.toggleRecording();
    EXPECT_FALSE(model.isRecording());
    auto step = model.capture();
    fixture.settle();
    EXPECT_TRUE(model.store()->fetch("", std::nullopt, std::nullopt, 10, false).empty());
}

}  // namespace
}  // namespace quillory
