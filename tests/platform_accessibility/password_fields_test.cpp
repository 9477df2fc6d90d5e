// Password fields of real toolkits, seen over a private accessibility bus on a private X
// display: a Qt window and a GTK 4 one (whose bridges cannot search themselves, so the focus
// is walked to) and a GTK 3 window (which searches itself). GTK 4 says of an entry whose
// characters are hidden only that it is text.
#include "platform/accessibility/accessibility_bus.h"
#include "platform/accessibility/accessible_password_fields.h"

#include "asking.h"
#include "fake_browser/fake_browser_process.h"
#include "manual_timers.h"
#include "support/event_loop.h"
#include "support/password_window/field_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace quillory;
using quillory::testing::askFocus;
using quillory::testing::ensureCoreApplication;
using quillory::testing::FakeBrowser;
using quillory::testing::ManualTimers;
using quillory::testing::FieldWindow;
using quillory::testing::lookAgain;
using quillory::testing::spinUntil;
using namespace quillory::accessibility;

namespace {

// The program's one-second limit, stretched: these tests ask what a real toolkit answers, and a
// toolkit on a machine busy with other tests may take longer than the limit to answer at all.
StartTimer patientTimers(QObject* context) {
    return [start = qtTimers(context)](std::chrono::milliseconds delay, std::function<void()> fire) {
        return start(delay * 30, std::move(fire));
    };
}

// The answer once no reading of the window is still under way. Asked again at once after an
// answer, the reading that gave it may still be winding down on the bus's thread of a busy
// machine, and the question is then answered unknown; any other answer stands.
std::optional<PasswordFocus> settledFocus(PasswordFieldSource& fields, const FrontWindow& front) {
    std::optional<PasswordFocus> focus;
    spinUntil([&] {
        focus = askFocus(fields, front);
        return focus != PasswordFocus::unknown;
    });
    return focus;
}

class PasswordFields : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApplication();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb)";
    }
};

QProcessEnvironment environmentWith(const QString& name, const QString& value) {
    QProcessEnvironment environment;
    environment.insert(name, value);
    return environment;
}

// The number a process has in its own PID namespace: the one its windows give.
std::int32_t numberInItsNamespace(std::int32_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("NSpid:")) return line.mid(6).simplified().split(' ').last().toInt();
    }
    return 0;
}

// Qt with GTK's platform theme shows two applications for one process, the first a GTK one
// without windows; a WebKitGTK page lives in WebKit's own process, plugged into the window from
// another connection; a sandboxed application's window names its process by the number its
// PID namespace gives it, and Flatpak's proxy to the bus is another process again.
TEST_F(PasswordFields, AFocusedPasswordFieldIsSeenAndAPlainOneIsNot) {
    struct Case {
        const char* name;
        FieldWindow::Toolkit toolkit;
        FieldWindow::Options options;
        // The window the question names, from the window's process.
        std::function<FrontWindow(std::int32_t)> asked = [](std::int32_t pid) { return FrontWindow{pid, {}, {}}; };
    };
    // As the capture asks, with the window's title: a number the bus does not know names no
    // application there.
    const auto sandboxNumber = [](std::int32_t pid) { return FrontWindow{numberInItsNamespace(pid), {}, "Sign in"}; };
    const auto titled = [](std::int32_t pid) { return FrontWindow{pid, {}, "Sign in"}; };
    const std::vector<Case> toolkits = {
        {"Qt", FieldWindow::Toolkit::qt, {}},
        {"GTK 3", FieldWindow::Toolkit::gtk, {}},
        {"GTK 4", FieldWindow::Toolkit::gtk4, {}},
        {"GTK 4, an entry whose characters are hidden", FieldWindow::Toolkit::gtk4, {.arguments = {"--hidden-entry"}}},
        {"Qt with GTK's theme", FieldWindow::Toolkit::qt,
         {.environment = environmentWith(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"))}},
        {"a page in a WebKitGTK view", FieldWindow::Toolkit::webkit, {}},
        {"fields plugged into a GTK 3 window from another process", FieldWindow::Toolkit::plug, {}},
        {"GTK 3 in a PID namespace of its own", FieldWindow::Toolkit::gtk, {.sandboxed = true}},
        {"GTK 3 in a PID namespace of its own, asked by its number there", FieldWindow::Toolkit::gtk, {.sandboxed = true},
         sandboxNumber},
        {"GTK 3 in a PID namespace of its own, on the bus through a proxy started beside it", FieldWindow::Toolkit::gtk,
         {.sandboxed = true, .proxied = true}, titled},
    };
    for (const Case& c : toolkits) {
        SCOPED_TRACE(c.name);
        FieldWindow window(c.toolkit, c.options);
        ASSERT_TRUE(window.ready());
        const FrontWindow front = c.asked(window.pid());
        ASSERT_GT(front.pid, 0);
        QObject timerContext;
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), patientTimers(&timerContext));

        // The toolkit's bridge joins the bus in its own time; what the bus does not reach from
        // the window is told by the focus events of a move made since the first question.
        ASSERT_TRUE(spinUntil([&] {
            return window.focus("plain") && window.focus("password") && askFocus(fields, front) == PasswordFocus::password;
        }));
        // The field says so a moment after it has the focus.
        ASSERT_TRUE(window.focus("plain"));
        EXPECT_TRUE(spinUntil([&] { return askFocus(fields, front) == PasswordFocus::elsewhere; }));
        ASSERT_TRUE(window.focus("password"));
        EXPECT_TRUE(spinUntil([&] { return askFocus(fields, front) == PasswordFocus::password; }));
    }
}

// A WebKitGTK page is plugged into its window from WebKit's own process, and fields plugged
// into a GTK socket from a process of their own (XEmbed) likewise: the window's objects do not
// lead to them, and the socket itself says it has the focus. A page can be asked itself where the
// web engine shows its pages; of a plug only its focus events tell. Before any was heard, the
// window with a plug cannot be told either way.
TEST_F(PasswordFields, PluggedContentFocusedBeforeAnyoneListenedIsNeverSaidToHaveNoPasswordField) {
    for (const auto toolkit : {FieldWindow::Toolkit::webkit, FieldWindow::Toolkit::plug}) {
        const bool page = toolkit == FieldWindow::Toolkit::webkit;
        SCOPED_TRACE(page ? "a WebKitGTK page" : "an XEmbed plug");
        FieldWindow window(toolkit);
        ASSERT_TRUE(window.ready());
        ASSERT_TRUE(window.focus("password"));
        QObject timerContext;
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), patientTimers(&timerContext));
        const std::set<PasswordFocus> told =
            page ? std::set{PasswordFocus::password} : std::set{PasswordFocus::unfocused, PasswordFocus::unknown};
        for (int question = 0; question < 3; ++question) {
            const auto focus = askFocus(fields, window.pid());
            EXPECT_TRUE(focus && told.contains(*focus)) << int(focus.value_or(PasswordFocus::elsewhere));
        }
        ASSERT_TRUE(window.focus("plain"));
        EXPECT_TRUE(spinUntil([&] { return askFocus(fields, window.pid()) == PasswordFocus::elsewhere; }));
        ASSERT_TRUE(window.focus("password"));
        EXPECT_TRUE(spinUntil([&] { return askFocus(fields, window.pid()) == PasswordFocus::password; }));
    }
}

// What had the focus before the focus events were heard is learnt as following them begins:
// a sandboxed window that names its process by a number the bus does not know, and a window
// that names no process at all, are told by the application whose active window it is; a
// WebKitGTK page, which its window's objects do not lead to, by the page itself. A question asks
// the page itself too, but the second look after a screenshot knows only the focus followed.
TEST_F(PasswordFields, AFocusSetBeforeFollowingBeganIsLearntAsItBegins) {
    for (const bool page : {false, true}) {
        SCOPED_TRACE(page ? "a WebKitGTK page" : "GTK 3 in a PID namespace of its own");
        FieldWindow window(page ? FieldWindow::Toolkit::webkit : FieldWindow::Toolkit::gtk, {.sandboxed = !page});
        ASSERT_TRUE(window.ready());
        ASSERT_TRUE(window.focus("password"));
        const std::int32_t asked = page ? window.pid() : numberInItsNamespace(window.pid());
        ASSERT_GT(asked, 0);
        QObject timerContext;
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), patientTimers(&timerContext));
        if (page) {
            EXPECT_EQ(askFocus(fields, asked), PasswordFocus::password);
            EXPECT_EQ(lookAgain(fields, {asked, {}, {}}), PasswordFocus::elsewhere) << "nothing was followed yet";
        } else {
            // The bridge joins the bus in its own time; once it has, the window is told by its title.
            const FrontWindow unnamed{0, {"password-window"}, "Sign in"};
            ASSERT_TRUE(spinUntil([&] { return askFocus(fields, unnamed) == PasswordFocus::password; }));
        }
        fields.watch(true);
        EXPECT_TRUE(spinUntil([&] { return askFocus(fields, asked) == PasswordFocus::password; }))
            << "the focus set before was not learnt";
        if (page) {
            EXPECT_TRUE(spinUntil([&] { return lookAgain(fields, {asked, {}, {}}) == PasswordFocus::password; }))
                << "the focus set before was not learnt";
        }
        fields.watch(false);
    }
}

// A page whose field takes the focus as it loads, in a window opened while the focus is followed,
// says nothing of it: no focus event tells, the window's objects do not lead to the page, and a
// click into the field that has the focus moves nothing. The page itself is asked.
TEST_F(PasswordFields, AFieldAPageFocusedAsItLoadedIsToldThoughItsWindowOpenedWhileTheFocusWasFollowed) {
    const std::vector<std::pair<QString, PasswordFocus>> pages = {{"plain", PasswordFocus::elsewhere},
                                                                  {"password", PasswordFocus::password}};
    for (const auto& [field, told] : pages) {
        SCOPED_TRACE(field.toStdString());
        QObject timerContext;
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), patientTimers(&timerContext));
        fields.watch(true);
        // Following has begun once a question asked after it is answered.
        ASSERT_TRUE(askFocus(fields, static_cast<std::int32_t>(QCoreApplication::applicationPid())));
        FieldWindow window(FieldWindow::Toolkit::webkit, {.arguments = {"--autofocus", field}});
        ASSERT_TRUE(window.ready());
        const FrontWindow front{window.pid(), {}, "Sign in"};
        std::set<PasswordFocus> answers;
        EXPECT_TRUE(spinUntil([&] {
            const auto focus = askFocus(fields, front);
            if (focus) answers.insert(*focus);
            return focus == told;
        })) << "the field the page focused as it loaded was never found";
        if (told == PasswordFocus::password) EXPECT_FALSE(answers.contains(PasswordFocus::elsewhere));
        fields.watch(false);
    }
}

// A Qt window larger than the walk's bounds (more objects, or more children of one parent, than
// it reads). A focus taken before anyone listened for focus events is found only by a walk:
// where the walk stops, the answer is unknown, never that there is no password field. Once the
// focus moves, the window's focus events tell which field has it.
TEST_F(PasswordFields, AWindowLargerThanTheWalkIsToldByItsFocusEventsAndNeverSaidToHaveNone) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::set<PasswordFocus> walked;
    };
    const std::set<PasswordFocus> cutShort = {PasswordFocus::unknown, PasswordFocus::password};
    const std::vector<Case> cases = {
        {"200 line edits, then the fields", {"--crowd", "200"}, {PasswordFocus::password}},
        {"300 line edits, then the fields, under one parent", {"--crowd", "300"}, cutShort},
        {"20 tabs of 200 labels, the fields on the last", {"--tabs", "20", "200"}, cutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldWindow window(FieldWindow::Toolkit::qt, {true, c.arguments});
        ASSERT_TRUE(window.ready());
        ASSERT_TRUE(window.focus("password"));
        QObject timerContext;
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), patientTimers(&timerContext));

        // Until its bridge joins the bus the window has no password field anyone can see.
        ASSERT_TRUE(spinUntil([&] {
            const auto focus = askFocus(fields, window.pid());
            return focus && c.walked.contains(*focus);
        })) << "the focused password field was taken for absent";
        // The window hears of the listener in its own time.
        ASSERT_TRUE(spinUntil([&] {
            return window.focus("plain") && window.focus("password") && askFocus(fields, window.pid()) == PasswordFocus::password;
        })) << "the focus events never told";
        ASSERT_TRUE(window.focus("plain"));
        EXPECT_TRUE(spinUntil([&] { return askFocus(fields, window.pid()) == PasswordFocus::elsewhere; }));
    }
}

// A view of thousands of items is far larger than a walk reads, but only one object holds the
// focus: the view itself, met before its items, or the item its focus events name. Either way
// there is no password field; and once the password field has the focus, it is seen.
TEST_F(PasswordFields, AFocusedListOfThousandsOfFilesHasNoPasswordFieldAndItsPasswordFieldIsSeen) {
    FieldWindow window(FieldWindow::Toolkit::qt, {true, {"--list", "5000"}});
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(window.focus("plain"));
    QObject timerContext;
    AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), patientTimers(&timerContext));
    EXPECT_TRUE(spinUntil([&] { return askFocus(fields, window.pid()) == PasswordFocus::elsewhere; }))
        << "a focused list walked to was not taken for the focus";
    ASSERT_TRUE(window.focus("password"));
    EXPECT_TRUE(spinUntil([&] { return askFocus(fields, window.pid()) == PasswordFocus::password; }));
    ASSERT_TRUE(window.focus("plain"));
    EXPECT_TRUE(spinUntil([&] { return askFocus(fields, window.pid()) == PasswordFocus::elsewhere; }))
        << "the list its focus events named was not taken for the focus";
}

// Some objects that say they have the focus tell nothing by themselves (a container that may hold
// plugged content, Qt's current items); a widget of no particular kind, as GTK 4 shows GNOME
// Console's terminal, has the focus itself, found by the application's search or by a walk.
TEST_F(PasswordFields, AFocusedWidgetOfNoParticularKindHasNoPasswordField) {
    for (const bool searches : {true, false}) {
        SCOPED_TRACE(searches ? "found by its own search" : "walked to");
        QStringList arguments = {"--field", "widget"};
        if (searches) arguments << "--collection";
        FakeBrowser application(arguments);
        ASSERT_TRUE(application.ready());
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>());
        EXPECT_EQ(askFocus(fields, application.pid()), PasswordFocus::elsewhere);
    }
}

// The second look after the screenshot asks nothing new of the application: the focus the bus
// announced since tells whether it moved into a password field of the active window.
TEST_F(PasswordFields, TheSecondLookSeesAFocusThatMovedIntoThePasswordField) {
    FieldWindow window(FieldWindow::Toolkit::qt);
    ASSERT_TRUE(window.ready());
    QObject timerContext;
    AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), patientTimers(&timerContext));
    const FrontWindow front{window.pid(), {}, {}};
    ASSERT_TRUE(spinUntil([&] {
        return window.focus("password") && window.focus("plain") && askFocus(fields, front) == PasswordFocus::elsewhere &&
               lookAgain(fields, front) == PasswordFocus::elsewhere;
    }));
    ASSERT_TRUE(window.focus("password"));
    EXPECT_TRUE(spinUntil([&] { return lookAgain(fields, front) == PasswordFocus::password; }));
}

// Another application's window may go on saying it is active after the switch to the window in
// front (its toolkit has not handled the change yet, or never does), and the field in it that
// last announced the focus go on saying it has it. That tells nothing of the window in front,
// though it bears the same title ("Sign in"): one whose application is not on the bus is still
// unanswered, one whose password field has the focus without having announced it is taken for
// what it is, and one whose focus lies in content plugged in from elsewhere that announced
// nothing is not known to have any. A password field there is taken for one wherever it is.
TEST_F(PasswordFields, AFocusInAnotherApplicationsWindowThatStillSaysItIsActiveTellsNothingOfTheWindowInFront) {
    // Qt 6.4 joins only when the desktop's support is on as it starts, and here it is off.
    FieldWindow offTheBus(FieldWindow::Toolkit::qt, {false});
    ASSERT_TRUE(offTheBus.ready());
    ASSERT_TRUE(offTheBus.focus("password"));
    struct Case {
        const char* name;
        // The fake application in front; none for the Qt window off the bus.
        QStringList front;
        PasswordFocus expected;
    };
    struct Announced {
        const char* field;
        std::vector<Case> cases;
    };
    const std::vector<Announced> announced = {
        {"plain",
         {{"a window not on the bus", {}, PasswordFocus::absent},
          {"a window walked to its password field", {"--field", "password"}, PasswordFocus::password},
          {"a window that searches itself", {"--field", "password", "--collection"}, PasswordFocus::password},
          {"a window whose focus lies in plugged content", {"--field", "socket", "--collection"}, PasswordFocus::unfocused}}},
        {"password",
         {{"a window not on the bus", {}, PasswordFocus::password},
          {"a window whose plain field has the focus", {"--field", "plain"}, PasswordFocus::password}}},
    };
    // A call that a machine busy with other tests answers too late makes the answer unknown,
    // which skips the capture as a password field does: asked again until it is told.
    const auto settled = [](AccessiblePasswordFields& fields, const FrontWindow& front) {
        std::optional<PasswordFocus> answer;
        spinUntil([&] {
            answer = askFocus(fields, front);
            return answer != PasswordFocus::unknown;
        });
        return answer;
    };
    // While the registry fails, no application can be found to ask: only the focus events tell.
    std::atomic<bool> registryFails = false;
    const auto fault = [&registryFails](const QDBusMessage& call) -> std::optional<QString> {
        if (!registryFails || call.service() != QLatin1String(ATSPI_DBUS_NAME_REGISTRY)) return std::nullopt;
        return QStringLiteral("org.freedesktop.DBus.Error.Failed");
    };
    const QString inFrontTitle = QStringLiteral("Sign in");
    for (const QString& otherTitle : {QStringLiteral("Chat — Fake Messenger"), inFrontTitle}) {
        for (const Announced& a : announced) {
            SCOPED_TRACE("another application's window titled \"" + otherTitle.toStdString() + "\", whose " + a.field +
                         " field announced the focus");
            QObject timerContext;
            AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(fault), patientTimers(&timerContext));
            fields.watch(true);
            FakeBrowser other({"--field", a.field, "--title", otherTitle, "--announce"});
            ASSERT_TRUE(other.ready());
            // Heard once a window that names no process, titled as its window, is told by it.
            const PasswordFocus ofOther = QString(a.field) == "plain" ? PasswordFocus::elsewhere : PasswordFocus::password;
            registryFails = true;
            const FrontWindow unnamed{0, {"org.example.NoSuchProgram"}, otherTitle.toStdString()};
            ASSERT_TRUE(spinUntil([&] { return askFocus(fields, unnamed) == ofOther; })) << "its focus event was not heard";
            registryFails = false;
            for (const Case& c : a.cases) {
                SCOPED_TRACE(c.name);
                std::optional<FakeBrowser> inFront;
                FrontWindow front{offTheBus.pid(), {}, inFrontTitle.toStdString()};
                if (!c.front.isEmpty()) {
                    inFront.emplace(c.front + QStringList{"--title", inFrontTitle});
                    ASSERT_TRUE(inFront->ready());
                    front.pid = inFront->pid();
                }
                EXPECT_EQ(settled(fields, front), c.expected);
                front.title.clear();
                EXPECT_EQ(settled(fields, front), c.expected) << "asked without a title";
            }
            fields.watch(false);
        }
    }
}

// Only one object holds the focus: the search for it stops at the first that says so. A search
// for a password field instead would go through every object (every cell of a LibreOffice sheet,
// holding the application busy for seconds) and leave the question unanswered.
TEST_F(PasswordFields, AnApplicationWhoseSearchForEveryPasswordFieldIsEndlessIsStillTold) {
    for (const char* field : {"plain", "password"}) {
        SCOPED_TRACE(field);
        FakeBrowser application({"--field", field, "--collection", "--endless-role-search"});
        ASSERT_TRUE(application.ready());
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>());
        EXPECT_EQ(askFocus(fields, application.pid()),
                  QString(field) == "plain" ? PasswordFocus::elsewhere : PasswordFocus::password);
    }
}

// A process that could show itself on the bus but is not there is not taken for one without a
// password field; one that never could (a terminal) is.
TEST_F(PasswordFields, AProcessNotOnTheBusHasNoneOnlyWhenItCouldNeverBeThere) {
    AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>());
    QProcess terminal;
    terminal.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(terminal.waitForStarted());
    EXPECT_EQ(askFocus(fields, static_cast<std::int32_t>(terminal.processId())), PasswordFocus::elsewhere);
    // A window that names no process: a terminal is found by its application's name.
    EXPECT_EQ(askFocus(fields, FrontWindow{0, {"XTerm", "xterm"}, "xterm"}), PasswordFocus::elsewhere);
    EXPECT_EQ(askFocus(fields, FrontWindow{0, {"org.example.NoSuchProgram"}, "Sign in"}), PasswordFocus::unnamed);
    // Qt 6.4 joins only when the desktop's support is on as it starts, and here it is off.
    FieldWindow qt(FieldWindow::Toolkit::qt, {false});
    ASSERT_TRUE(qt.ready());
    ASSERT_TRUE(qt.focus("password"));
    EXPECT_EQ(askFocus(fields, qt.pid()), PasswordFocus::absent);
    terminal.kill();
    terminal.waitForFinished();
}

// A browser that shows itself on the bus only after a field of its page took the focus says
// that its page has the focus and that nothing inside does (Firefox, opened before the desktop's
// support was on). However its joining and the questions interleave (it is there at the first
// question, as following the focus begins, or only after a question found none), such a page
// tells nothing of where the focus is. A page heard taking the focus has it.
TEST_F(PasswordFields, APageThatSaysItHasTheFocusTellsNothingUntilItIsHeardTakingIt) {
    const QString title = QStringLiteral("Sign in — Late Browser");
    const QStringList pageFocused = {"--collection", "--title", title, "--document", "https://sign-in.example/", "--page-focused"};
    enum class Order { firstQuestion, followingBegins, afterNoneWasFound, heardTakingIt };
    struct Case {
        const char* what;
        Order order;
        bool named;  // the window names the browser's process
        PasswordFocus told;
    };
    const Case cases[] = {
        {"on the bus at the first question", Order::firstQuestion, true, PasswordFocus::untold},
        {"on the bus at the first question, for a window that names no process", Order::firstQuestion, false,
         PasswordFocus::untold},
        {"on the bus as following the focus begins", Order::followingBegins, false, PasswordFocus::untold},
        {"found after a question found none", Order::afterNoneWasFound, false, PasswordFocus::untold},
        {"heard taking the focus", Order::heardTakingIt, false, PasswordFocus::elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>());
        FrontWindow front{0, {"org.example.LateBrowser"}, title.toStdString()};
        if (c.order == Order::afterNoneWasFound) { EXPECT_EQ(askFocus(fields, front), PasswordFocus::unnamed); }
        FakeBrowser browser(c.order == Order::heardTakingIt ? pageFocused + QStringList{"--announce"} : pageFocused);
        ASSERT_TRUE(browser.ready());
        if (c.named) front.pid = browser.pid();
        if (c.order == Order::followingBegins) {
            fields.watch(true);
            // The look as following begins searches the browser, then inside the page it found;
            // its answer is taken in a moment.
            ASSERT_TRUE(spinUntil([&browser] { return browser.asked("GetMatches") >= 2; }));
            QElapsedTimer taken;
            taken.start();
            spinUntil([&taken] { return taken.elapsed() > 200; });
        }
        if (c.order == Order::heardTakingIt) {
            EXPECT_TRUE(spinUntil([&] { return askFocus(fields, front) == c.told; }));
            continue;
        }
        for (int question = 0; question < 3; ++question) EXPECT_EQ(settledFocus(fields, front), c.told);
    }
}

// A browser says that its window took the focus before it says which object inside did, and
// the window then says it has the focus too: asked in between, or where the object inside never
// says so, the window heard taking the focus tells nothing by itself; what is inside it does.
TEST_F(PasswordFields, AWindowHeardTakingTheFocusIsLookedIntoForWhatHasIt) {
    struct Case {
        const char* what;
        QStringList inside;
        PasswordFocus told;
    };
    const Case cases[] = {
        {"its password field has the focus", {"--field", "password"}, PasswordFocus::password},
        {"its plain field has the focus", {"--field", "plain"}, PasswordFocus::elsewhere},
        {"its page says it has the focus, nothing inside does", {"--document", "https://sign-in.example/", "--page-focused"},
         PasswordFocus::untold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBrowser browser(QStringList{"--collection", "--announce-window"} + c.inside);
        ASSERT_TRUE(browser.ready());
        QObject timerContext;
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), patientTimers(&timerContext));
        // It says so ten times a second: asked for a second, the window was heard many times.
        QElapsedTimer asking;
        asking.start();
        while (asking.elapsed() < 1000) EXPECT_EQ(settledFocus(fields, FrontWindow{browser.pid(), {}, {}}), c.told);
    }
}

TEST_F(PasswordFields, AnApplicationOnTheBusThatNeverAnswersIsUnknownAtTheLimitAndAtOnceWhileItStillOwesAnAnswer) {
    FakeBrowser silent({"--silent"});
    ASSERT_TRUE(silent.ready());
    ManualTimers timers;
    AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), timers.starter());
    const auto pid = silent.pid();

    std::vector<PasswordFocus> first;
    fields.request({pid, {}, {}}, [&first](PasswordFocus focus) { first.push_back(focus); });
    ASSERT_TRUE(spinUntil([&silent] { return silent.heard("asked GetChildren"); }));
    // A second request while the first waits shares it.
    fields.request({pid, {}, {}}, [&first](PasswordFocus focus) { first.push_back(focus); });
    ASSERT_EQ(timers.started.size(), 1u);
    EXPECT_EQ(timers.started[0]->delay, PasswordFieldSource::limit);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.empty());

    timers.started[0]->fire();
    EXPECT_EQ(first, (std::vector<PasswordFocus>{PasswordFocus::unknown, PasswordFocus::unknown}));

    // The application still has not answered the first reading: the next request is answered
    // at once, before its own limit, and sends it nothing.
    const qsizetype calls = silent.callsReceived();
    EXPECT_EQ(askFocus(fields, pid), PasswordFocus::unknown);
    ASSERT_EQ(timers.started.size(), 2u);
    EXPECT_TRUE(timers.started[1]->stopped);
    EXPECT_EQ(silent.callsReceived(), calls);
}

}  // namespace
