// Password fields of real browsers and toolkits on a desktop whose accessibility support is
// off, as on most desktops without a screen reader: recording turns the support on, so a focused
// password field keeps the screen out and the plain field next to it is captured; stopping gives
// the support back. So it stays with a demo started beside the recording, and when another party
// turns the support off meanwhile. The model runs over the X11 screen layer, the accessibility
// bus and the desktop's switch; the recording loop runs on the fake clock. Each case runs on a
// desktop of its own.
#include "app/model/app_model.h"
#include "platform/accessibility/accessibility_bus.h"
#include "platform/accessibility/accessible_password_fields.h"
#include "platform/accessibility/desktop_accessibility.h"
#include "platform/session/session_signals.h"
#include "platform/x11/x11_screen.h"
#include "support/app/model_fixture.h"
#include "support/firefox_profile.h"
#include "support/password_window/field_window.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

namespace quillory {
namespace {

using namespace quillory::testing;

// A sign-in form whose user-name field has the focus; the key P moves it to the password field
// and U back, wherever it is in the page.
const char* const signInPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Sign in</title></head>
<body><h1>Sign in</h1>
<p><label>User name <input id="user" autofocus></label></p>
<p><label>Password <input id="password" type="password"></label></p>
<script>
document.addEventListener("keydown", (event) => {
  const field = { p: "password", u: "user" }[event.key];
  if (!field) return;
  event.preventDefault();
  document.getElementById(field).focus();
});
</script>
</body></html>)";

// One application with a sign-in form, as its own process.
class SignInApp {
public:
    virtual ~SignInApp() = default;
    virtual std::int32_t pid() const = 0;
    // Moves the keyboard focus to the password field, or back to the plain one.
    virtual void focus(bool password) = 0;
};

class Browser final : public SignInApp {
public:
    // In a PID namespace of its own (bubblewrap) when `sandboxed`.
    Browser(const QString& program, const QStringList& arguments, bool sandboxed = false) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        if (!sandboxed) {
            process_.start(program, arguments);
            pid_ = static_cast<std::int32_t>(process_.processId());
            return;
        }
        process_.start(QStringLiteral("bwrap"),
                       QStringList{"--unshare-pid", "--die-with-parent", "--dev-bind", "/", "/", program} + arguments);
        spinUntil([this] {
            pid_ = FieldWindow::sandboxedApplication(static_cast<std::int32_t>(process_.processId()));
            return pid_ > 0;
        });
    }
    ~Browser() override {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    std::int32_t pid() const override { return pid_; }
    void focus(bool password) override { run({"xdotool", "key", password ? "p" : "u"}); }

private:
    QProcess process_;
    std::int32_t pid_ = 0;
};

class ToolkitWindow final : public SignInApp {
public:
    // A Qt window is left to the desktop's support to put it on the bus.
    ToolkitWindow(FieldWindow::Toolkit toolkit, FieldWindow::Options options) : window_(toolkit, [&] {
        options.alwaysOn = toolkit != FieldWindow::Toolkit::qt;
        return options;
    }()) {}
    std::int32_t pid() const override { return window_.pid(); }
    // From the other field, each time: a window whose focus events are heard only from now on
    // tells of the move. (The window says once each field has the focus, unlike a browser
    // given keys, which it may still be handling when asked.)
    void focus(bool password) override {
        window_.focus(password ? "plain" : "password");
        window_.focus(password ? "password" : "plain");
    }

private:
    FieldWindow window_;
};

// A WebKitGTK page whose field (the password field or the plain one) takes the focus as the page
// loads, before anything asked the page of anything: it says nothing of that focus. Later moves
// are clicks into the other field.
class PageFocusedAsItLoads final : public SignInApp {
public:
    explicit PageFocusedAsItLoads(bool password)
        : window_(FieldWindow::Toolkit::webkit, {.arguments = {"--autofocus", password ? "password" : "plain"}}),
          password_(password) {}
    std::int32_t pid() const override { return window_.pid(); }
    void focus(bool password) override {
        if (password == password_) return;
        password_ = password;
        window_.focus(password ? "password" : "plain");
    }

private:
    FieldWindow window_;
    bool password_;
};

std::optional<bool> desktopSupportIsOn() {
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool();
}

// The model's own source, counting its answers: a test waits for a capture's question to be
// answered, however long a busy toolkit takes.
class CountedPasswordFields final : public PasswordFieldSource {
public:
    void watch(bool on) override { source_.watch(on); }
    void request(const FrontWindow& front, std::function<void(PasswordFocus)> done) override {
        source_.request(front, [this, done = std::move(done)](PasswordFocus focus) {
            ++answered;
            done(focus);
        });
    }
    void lookAgain(const FrontWindow& front, std::function<void(PasswordFocus)> done) override {
        source_.lookAgain(front, std::move(done));
    }
    int answered = 0;

private:
    accessibility::AccessiblePasswordFields source_{std::make_shared<accessibility::AccessibilityBus>()};
};

// What happens around the recording, besides the support starting off.
enum class Setting {
    alone,
    // `quillory --demo` is started once recording has begun, and stays open beside it.
    demoBeside,
    // Another party turns the support off once recording has begun.
    turnedOffByAnother,
};

struct Toolkit {
    const char* name;
    Setting setting;
    // Started before recording, or after.
    bool startedBefore;
    // Whether the plain field is told apart from the password field (and so captured).
    bool plainToldApart;
    std::function<std::unique_ptr<SignInApp>(const std::filesystem::path& folder)> start;
    // The desktop's support is on from the start (a screen reader, or the desktop's setting),
    // else off until recording turns it on.
    bool supportFoundOn = false;
    // What the question about the focused password field may answer, once the focus is there.
    std::set<PasswordFocus> toldAs = {PasswordFocus::password};
    // Its plain field has the focus as it shows: recorded before the focus moves at all.
    bool recordedAsItShows = false;
};

std::ostream& operator<<(std::ostream& out, const Toolkit& toolkit) { return out << toolkit.name; }

QString signInPageIn(const std::filesystem::path& folder) {
    const auto page = folder / "sign-in.html";
    std::ofstream(page) << signInPage;
    return QStringLiteral("file://") + QString::fromStdString(page.string());
}

std::unique_ptr<SignInApp> firefoxIn(const std::filesystem::path& folder, bool sandboxed) {
    const auto profile = firefoxProfileIn(folder);
    return std::make_unique<Browser>("/usr/lib/firefox-esr/firefox-esr",
                                     QStringList{"--no-remote", "--new-instance", "--profile",
                                                 QString::fromStdString(profile.string()), signInPageIn(folder)},
                                     sandboxed);
}

std::unique_ptr<SignInApp> firefox(const std::filesystem::path& folder) { return firefoxIn(folder, false); }

std::unique_ptr<SignInApp> sandboxedFirefox(const std::filesystem::path& folder) { return firefoxIn(folder, true); }

// Its password field has the focus from the start, and it has no other field.
std::unique_ptr<SignInApp> sandboxedZenity(const std::filesystem::path&) {
    return std::make_unique<Browser>("zenity", QStringList{"--password", "--title", "Sign in"}, true);
}

std::unique_ptr<SignInApp> chromium(const std::filesystem::path& folder) {
    return std::make_unique<Browser>(
        "/usr/lib/chromium/chromium",
        QStringList{"--force-renderer-accessibility", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--no-first-run", "--no-default-browser-check",
                    "--password-store=basic", "--user-data-dir=" + QString::fromStdString((folder / "chromium").string()),
                    signInPageIn(folder)});
}

std::function<std::unique_ptr<SignInApp>(const std::filesystem::path&)> window(FieldWindow::Toolkit toolkit,
                                                                                FieldWindow::Options options = {}) {
    return [toolkit, options](const std::filesystem::path&) -> std::unique_ptr<SignInApp> {
        return std::make_unique<ToolkitWindow>(toolkit, options);
    };
}

std::function<std::unique_ptr<SignInApp>(const std::filesystem::path&)> pageFocusedAsItLoads(bool password) {
    return [password](const std::filesystem::path&) -> std::unique_ptr<SignInApp> {
        return std::make_unique<PageFocusedAsItLoads>(password);
    };
}

// Qt picks GTK's platform theme by itself on GNOME and its relatives, or when told to.
FieldWindow::Options withEnvironment(const QString& name, const QString& value) {
    FieldWindow::Options options;
    options.environment.insert(name, value);
    return options;
}

FieldWindow::Options withArguments(const QStringList& arguments) {
    FieldWindow::Options options;
    options.arguments = arguments;
    return options;
}

FieldWindow::Options sandboxed() {
    FieldWindow::Options options;
    options.sandboxed = true;
    return options;
}

// `quillory --demo` as the owner would start it beside a recording: the same desktop and the
// same home, so the same marker of the desktop's support.
class Demo {
public:
    explicit Demo(const std::filesystem::path& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home.string()));
        environment.insert("XDG_STATE_HOME", QString::fromStdString((home / "state").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString((home / "cache").string()));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(QStringLiteral(QUILLORY_PROGRAM), {QStringLiteral("--demo")});
    }
    ~Demo() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    std::int32_t pid() const { return static_cast<std::int32_t>(process_.processId()); }

private:
    QProcess process_;
};

bool setDesktopSupport(bool on) {
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(on));
    return QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
}

class PasswordToolkits : public ::testing::TestWithParam<Toolkit> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb)";
        ASSERT_EQ(desktopSupportIsOn(), false) << "needs an accessibility bus whose support starts off";
        if (GetParam().supportFoundOn) { ASSERT_TRUE(setDesktopSupport(true)); }
    }
};

// Moves the focus until the application gives one of the `wanted` answers, with no limit of its
// own but the test's: a toolkit joins the bus, shows its page, and answers, in its own time.
bool focusMoves(SignInApp& app, bool password, const std::set<PasswordFocus>& wanted) {
    QObject context;
    const accessibility::StartTimer patient = [start = accessibility::qtTimers(&context)](std::chrono::milliseconds delay,
                                                                                          std::function<void()> fire) {
        return start(delay * 30, std::move(fire));
    };
    accessibility::AccessiblePasswordFields fields(std::make_shared<accessibility::AccessibilityBus>(), patient);
    return spinUntil([&] {
        app.focus(password);
        std::optional<PasswordFocus> focus;
        fields.request({app.pid(), {}, {}}, [&focus](PasswordFocus f) { focus = f; });
        if (spinUntil([&focus] { return focus.has_value(); }) && wanted.contains(*focus)) return true;
        QThread::msleep(500);
        return false;
    });
}

// The front window of process `pid`, once it is on screen and says whose it is: its application
// as well as its process. A window still being mapped on a busy machine may not say yet.
bool shows(ScreenSource& screen, std::int32_t pid) {
    return waitUntil(
        [&] {
            const auto front = screen.frontWindow();
            return front && front->app.pid == pid && !front->app.id.empty();
        },
        std::chrono::seconds(60));
}

// Whether every window on screen says which application it belongs to, as a capture needs.
bool everyWindowSaysWhose(ScreenSource& screen) {
    const auto windows = screen.windows();
    return std::none_of(windows.begin(), windows.end(), [](const ScreenWindow& w) { return w.app.id.empty() && !w.app.ours; });
}

// The command line of process `pid`, for a failure to name it.
std::string programOf(std::int32_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line.empty() ? "gone" : line;
}

// The windows on screen that say nothing of whose they are, for a failure to name them.
std::string windowsThatDoNotSayWhose(ScreenSource& screen) {
    std::string named;
    for (const ScreenWindow& w : screen.windows())
        if (w.app.id.empty() && !w.app.ours)
            named += "\n  window " + std::to_string(w.id) + " \"" + w.title + "\" of process " +
                     std::to_string(w.app.pid) + " (" + programOf(w.app.pid) + ")" + (w.managed ? "" : ", unmanaged") +
                     " at " +
                     std::to_string(int(w.frame.x)) + "," + std::to_string(int(w.frame.y)) + " " +
                     std::to_string(int(w.frame.width)) + "x" + std::to_string(int(w.frame.height));
    return named;
}

// A window of process `pid` anywhere on screen.
bool anyWindowOf(ScreenSource& screen, std::int32_t pid) {
    return waitUntil(
        [&] {
            const auto windows = screen.windows();
            return std::any_of(windows.begin(), windows.end(), [pid](const auto& w) { return w.app.pid == pid; });
        },
        std::chrono::seconds(60));
}

TEST_P(PasswordToolkits, AFocusedPasswordFieldIsNeverCapturedWhileRecording) {
    const Toolkit& toolkit = GetParam();
    ModelFixture fixture;
    fixture.settings->values["interval"] = 2;
    fixture.settings->values["capturesOnAppSwitch"] = false;
    fixture.settings->values["skipsUnchangedScreens"] = false;
    x11::X11ScreenOptions options;
    options.identities = std::make_shared<AppIdentities>(std::vector<std::filesystem::path>{}, std::vector<std::string>{});
    const std::shared_ptr<ScreenSource> screen = x11::openScreen(options);
    const std::shared_ptr<SessionSignals> session = SessionSignals::onDefaultBuses();
    ASSERT_TRUE(spinUntil([&session] { return session->isReady(); }));
    const auto fields = std::make_shared<CountedPasswordFields>();
    const auto home = fixture.folder.path() / "home";
    ModelServices services = fixture.services();
    services.screen = screen;
    services.session = session;
    services.sleepDelay = session;
    services.workspace = session->workspace();
    services.distributed = session->distributed();
    services.recognizer = std::make_shared<TesseractRecognizer>();
    services.passwordFields = fields;
    const auto marker = home / "state" / "Quillory" / "accessibility-turned-on";
    services.desktopAccessibility = std::make_shared<accessibility::StatusAccessibility>(QDBusConnection::sessionBus(), marker);

    std::unique_ptr<SignInApp> app;
    if (toolkit.startedBefore) app = toolkit.start(fixture.folder.path());
    if (app) {
        ASSERT_TRUE(shows(*screen, app->pid()));
    }
    AppModel& model = fixture.start(std::move(services));
    model.toggleRecording();
    ASSERT_TRUE(spinUntil([] { return desktopSupportIsOn() == true; }));

    std::unique_ptr<Demo> demo;
    if (toolkit.setting == Setting::demoBeside) {
        demo = std::make_unique<Demo>(home);
        // Its window shows once its services are made.
        ASSERT_TRUE(anyWindowOf(*screen, demo->pid())) << "the demo did not show a window";
        EXPECT_TRUE(std::filesystem::exists(marker)) << "the demo took the recording's marker of the support";
        EXPECT_EQ(desktopSupportIsOn(), true) << "the demo turned the support off";
    } else if (toolkit.setting == Setting::turnedOffByAnother) {
        ASSERT_TRUE(setDesktopSupport(false));
        ASSERT_TRUE(spinUntil([] { return desktopSupportIsOn() == true; }))
            << "the support turned off by another party was not turned on again";
    }
    if (!app) app = toolkit.start(fixture.folder.path());
    ASSERT_TRUE(shows(*screen, app->pid()));

    // One capture of the loop, once its question about the password field was answered. A window
    // still being mapped on a busy machine may not say yet whose it is: that capture is skipped
    // (before it asks, or after the picture), and once every window says, a later one asks.
    const QString unattributed = "Skipped: a window on screen does not say which app it belongs to";
    const auto captureOnce = [&] {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int asked = fields->answered;
            fixture.advance(2);
            const bool over = spinUntil([&] {
                fixture.settle();
                return (fields->answered > asked || model.status() == unattributed) && !model.isCapturing();
            });
            if (!over) return false;
            if (model.status() == unattributed && !spinUntil([&] { return everyWindowSaysWhose(*screen); })) {
                ADD_FAILURE() << "windows that never said whose they are:" << windowsThatDoNotSayWhose(*screen);
                return false;
            }
            if (fields->answered > asked) return true;
        }
        return false;
    };

    const auto kept = [&fixture] { return fixture.model().store()->fetch("", std::nullopt, std::nullopt, 1000, true); };
    const std::string appId = screen->frontWindow()->app.id;

    if (toolkit.recordedAsItShows) {
        const std::size_t shown = kept().size();
        for (int capture = 0; capture < 10 && kept().size() == shown; ++capture) ASSERT_TRUE(captureOnce());
        ASSERT_EQ(kept().size(), shown + 1) << model.status().toStdString();
        EXPECT_EQ(kept().front().bundleID, appId);
    }

    ASSERT_TRUE(focusMoves(*app, true, toolkit.toldAs)) << "the focused password field was never seen, or taken for absent";
    ASSERT_TRUE(spinUntil([&] {
        fixture.settle();
        return !model.isCapturing();
    }));
    const std::size_t before = kept().size();
    for (int capture = 0; capture < 3; ++capture) {
        ASSERT_TRUE(captureOnce()) << model.status().toStdString();
        // Skipped for the password field, or because the application cannot tell yet.
        EXPECT_TRUE(model.status() == AppModel::secureInputSkipped() || model.status().contains("password field") ||
                    model.status().contains("keyboard focus"))
            << model.status().toStdString();
    }
    EXPECT_EQ(kept().size(), before) << "a screenshot of the focused password field was kept";

    if (toolkit.plainToldApart) {
        ASSERT_TRUE(focusMoves(*app, false, {PasswordFocus::elsewhere}));
        // A busy toolkit may still miss the program's limit now and then: the next capture asks again.
        for (int capture = 0; capture < 10 && kept().size() == before; ++capture) ASSERT_TRUE(captureOnce());
        ASSERT_EQ(kept().size(), before + 1) << model.status().toStdString();
        EXPECT_EQ(kept().front().bundleID, appId);
    }

    // A terminal cannot show itself on the bus: what it shows is recorded.
    const std::size_t beforeTerminal = kept().size();
    const Xterm terminal("PlainTerminal", "plain terminal", "#203040", "echo ledger; sleep 600");
    const ScreenWindow shown = terminal.waitForWindow(*screen);
    activate(shown.id);
    ASSERT_TRUE(shows(*screen, terminal.pid()));
    for (int capture = 0; capture < 10 && kept().size() == beforeTerminal; ++capture) ASSERT_TRUE(captureOnce());
    ASSERT_EQ(kept().size(), beforeTerminal + 1) << model.status().toStdString();
    EXPECT_EQ(kept().front().bundleID, "plainterminal");

    model.toggleRecording();
    const bool foundOn = toolkit.supportFoundOn;
    EXPECT_TRUE(spinUntil([foundOn] { return desktopSupportIsOn() == foundOn; })) << "the support is given back as found";
}

// A tree larger than the walk, before its focus events tell, is answered unknown: skipped as well.
const std::set<PasswordFocus> beforeItsEvents = {PasswordFocus::password, PasswordFocus::unknown};

INSTANTIATE_TEST_SUITE_P(
    Desktops, PasswordToolkits,
    ::testing::Values(
        // Firefox shows the focus it had before the switch once the focus moves; Chromium joins at
        // the first key press after the switch; Qt joins only when started after the switch.
        Toolkit{"FirefoxEsr", Setting::alone, true, true, firefox},
        Toolkit{"ChromiumWithItsAccessibilityFlag", Setting::alone, true, true, chromium},
        Toolkit{"Qt6", Setting::alone, false, true, window(FieldWindow::Toolkit::qt)},
        Toolkit{"Gtk4EntryWithHiddenCharacters", Setting::alone, true, true,
                window(FieldWindow::Toolkit::gtk4, withArguments({"--hidden-entry"}))},
        // Larger than the walk reads: told by their focus events once the focus moves.
        Toolkit{"Qt6With20TabsOf200Widgets", Setting::alone, false, true,
                window(FieldWindow::Toolkit::qt, withArguments({"--tabs", "20", "200"})), false, beforeItsEvents},
        Toolkit{"Qt6With300LineEditsBeforeTheFields", Setting::alone, false, true,
                window(FieldWindow::Toolkit::qt, withArguments({"--crowd", "300"})), false, beforeItsEvents},
        Toolkit{"FirefoxEsrBesideADemo", Setting::demoBeside, false, true, firefox},
        Toolkit{"Qt6BesideADemo", Setting::demoBeside, false, true, window(FieldWindow::Toolkit::qt)},
        Toolkit{"FirefoxEsrAfterAnotherPartyTurnedTheSupportOff", Setting::turnedOffByAnother, false, true, firefox},
        Toolkit{"Qt6AfterAnotherPartyTurnedTheSupportOff", Setting::turnedOffByAnother, false, true,
                window(FieldWindow::Toolkit::qt)},
        // Open before recording while the support was off, Qt is not on the bus: skipped until it
        // is reopened, never taken for having no password field.
        Toolkit{"Qt6OpenedBeforeRecordingBegan", Setting::alone, true, false, window(FieldWindow::Toolkit::qt), false,
                {PasswordFocus::absent}},
        // Qt with GTK's platform theme shows a GTK application without windows before its own.
        Toolkit{"Qt6WithGtkTheme", Setting::alone, false, true,
                window(FieldWindow::Toolkit::qt, withEnvironment("QT_QPA_PLATFORMTHEME", "gtk3"))},
        Toolkit{"Qt6WithGtkThemeOnAnAccessibleDesktop", Setting::alone, true, true,
                window(FieldWindow::Toolkit::qt, withEnvironment("QT_QPA_PLATFORMTHEME", "gtk3")), true},
        Toolkit{"Qt6OnGnome", Setting::alone, false, true,
                window(FieldWindow::Toolkit::qt, withEnvironment("XDG_CURRENT_DESKTOP", "GNOME"))},
        Toolkit{"Qt6OnGnomeOnAnAccessibleDesktop", Setting::alone, true, true,
                window(FieldWindow::Toolkit::qt, withEnvironment("XDG_CURRENT_DESKTOP", "GNOME")), true},
        // The page lives in WebKit's own process, plugged into the window.
        Toolkit{"WebKitGtkPage", Setting::alone, true, true, window(FieldWindow::Toolkit::webkit)},
        Toolkit{"WebKitGtkPageOnAnAccessibleDesktop", Setting::alone, true, true, window(FieldWindow::Toolkit::webkit),
                true},
        // Its field takes the focus as the page loads, in a window opened while recording: the
        // page tells nobody, and a click into the field that has the focus changes nothing.
        Toolkit{"WebKitGtkPageWhosePlainFieldTakesTheFocusAsItLoads", Setting::alone, false, true,
                pageFocusedAsItLoads(false), false, {PasswordFocus::password}, true},
        Toolkit{"WebKitGtkPageWhosePasswordFieldTakesTheFocusAsItLoads", Setting::alone, false, true,
                pageFocusedAsItLoads(true)},
        // In a PID namespace of its own, as sandboxes run them: the window names its process by
        // the number it has there.
        Toolkit{"Gtk3InItsOwnPidNamespace", Setting::alone, true, true, window(FieldWindow::Toolkit::gtk, sandboxed())},
        Toolkit{"Gtk3InItsOwnPidNamespaceOnAnAccessibleDesktop", Setting::alone, true, true,
                window(FieldWindow::Toolkit::gtk, sandboxed()), true},
        Toolkit{"ZenityInItsOwnPidNamespace", Setting::alone, true, false, sandboxedZenity},
        Toolkit{"FirefoxEsrInItsOwnPidNamespace", Setting::alone, true, true, sandboxedFirefox},
        Toolkit{"FirefoxEsrInItsOwnPidNamespaceOnAnAccessibleDesktop", Setting::alone, true, true, sandboxedFirefox,
                true},
        // Fields plugged into a GTK socket (XEmbed) by a process that is no child of the window's:
        // the socket says it has the focus, and only the plug's focus events tell where it is.
        Toolkit{"Gtk3WithFieldsPluggedInFromAnotherProcess", Setting::alone, true, true, window(FieldWindow::Toolkit::plug)},
        Toolkit{"Gtk3WithFieldsPluggedInFromAnotherProcessOpenedWhileRecording", Setting::alone, false, true,
                window(FieldWindow::Toolkit::plug)},
        // A list of thousands of files, as a file manager shows a folder, has the focus instead of
        // the plain field: far larger than a walk reads, but only the list holds the focus.
        Toolkit{"Qt6WithAListOf5000Files", Setting::alone, false, true,
                window(FieldWindow::Toolkit::qt, withArguments({"--list", "5000"}))}),
    [](const ::testing::TestParamInfo<Toolkit>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillory
