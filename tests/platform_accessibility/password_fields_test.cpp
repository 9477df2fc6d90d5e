// Password fields of real toolkits, seen over a private accessibility bus on a private X
// display: a Qt window and a GTK 4 one (whose bridges cannot search themselves, so the focus
// is walked to) and a GTK 3 window (which searches itself). GTK 4 says of an entry whose
// characters are hidden only that it is text.
#include "platform/accessibility/accessibility_bus.h"
#include "platform/accessibility/accessible_password_fields.h"

#include "fake_browser/fake_browser_process.h"
#include "manual_timers.h"
#include "support/event_loop.h"
#include "support/password_window/field_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

using namespace quillory;
using quillory::testing::ensureCoreApplication;
using quillory::testing::FakeBrowser;
using quillory::testing::ManualTimers;
using quillory::testing::FieldWindow;
using quillory::testing::spinUntil;
using namespace quillory::accessibility;

namespace {

std::optional<PasswordFocus> ask(PasswordFieldSource& fields, std::int32_t pid) {
    std::optional<PasswordFocus> reply;
    fields.request(pid, [&reply](PasswordFocus focus) { reply = focus; });
    if (!spinUntil([&reply] { return reply.has_value(); })) return std::nullopt;
    return reply;
}

// The program's one-second limit, stretched: these tests ask what a real toolkit answers, and a
// toolkit on a machine busy with other tests may take longer than the limit to answer at all.
StartTimer patientTimers(QObject* context) {
    return [start = qtTimers(context)](std::chrono::milliseconds delay, std::function<void()> fire) {
        return start(delay * 30, std::move(fire));
    };
}

class PasswordFields : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApplication();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb)";
    }
};

TEST_F(PasswordFields, AFocusedPasswordFieldOfQtOrGtkIsSeenAndAPlainOneIsNot) {
    struct Case {
        FieldWindow::Toolkit toolkit;
        const char* name;
        QStringList arguments;
    };
    const std::vector<Case> toolkits = {
        {FieldWindow::Toolkit::qt, "Qt", {}},
        {FieldWindow::Toolkit::gtk, "GTK 3", {}},
        {FieldWindow::Toolkit::gtk4, "GTK 4", {}},
        {FieldWindow::Toolkit::gtk4, "GTK 4, an entry whose characters are hidden", {"--hidden-entry"}},
    };
    for (const auto& [toolkit, name, arguments] : toolkits) {
        SCOPED_TRACE(name);
        FieldWindow window(toolkit, true, arguments);
        ASSERT_TRUE(window.ready());
        QObject timerContext;
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), patientTimers(&timerContext));

        ASSERT_TRUE(window.focus("password"));
        // The toolkit's bridge joins the bus in its own time.
        ASSERT_TRUE(spinUntil([&] { return ask(fields, window.pid()) == PasswordFocus::password; }));
        // The field says so a moment after it has the focus.
        ASSERT_TRUE(window.focus("plain"));
        EXPECT_TRUE(spinUntil([&] { return ask(fields, window.pid()) == PasswordFocus::elsewhere; }));
        ASSERT_TRUE(window.focus("password"));
        EXPECT_TRUE(spinUntil([&] { return ask(fields, window.pid()) == PasswordFocus::password; }));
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
        FieldWindow window(FieldWindow::Toolkit::qt, true, c.arguments);
        ASSERT_TRUE(window.ready());
        ASSERT_TRUE(window.focus("password"));
        QObject timerContext;
        AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), patientTimers(&timerContext));

        // Until its bridge joins the bus the window has no password field anyone can see.
        ASSERT_TRUE(spinUntil([&] {
            const auto focus = ask(fields, window.pid());
            return focus && c.walked.contains(*focus);
        })) << "the focused password field was taken for absent";
        // The window hears of the listener in its own time.
        ASSERT_TRUE(spinUntil([&] {
            return window.focus("plain") && window.focus("password") && ask(fields, window.pid()) == PasswordFocus::password;
        })) << "the focus events never told";
        ASSERT_TRUE(window.focus("plain"));
        EXPECT_TRUE(spinUntil([&] { return ask(fields, window.pid()) == PasswordFocus::elsewhere; }));
    }
}

TEST_F(PasswordFields, AProcessNotOnTheBusHasNone) {
    AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>());
    EXPECT_EQ(ask(fields, static_cast<std::int32_t>(QCoreApplication::applicationPid())), PasswordFocus::elsewhere);
    EXPECT_EQ(ask(fields, 0), PasswordFocus::elsewhere);
}

TEST_F(PasswordFields, AnApplicationOnTheBusThatNeverAnswersIsUnknownAtTheLimitAndAtOnceWhileItStillOwesAnAnswer) {
    FakeBrowser silent({"--silent"});
    ASSERT_TRUE(silent.ready());
    ManualTimers timers;
    AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(), timers.starter());
    const auto pid = silent.pid();

    std::vector<PasswordFocus> first;
    fields.request(pid, [&first](PasswordFocus focus) { first.push_back(focus); });
    ASSERT_TRUE(spinUntil([&silent] { return silent.heard("asked GetMatches"); }));
    // A second request while the first waits shares it.
    fields.request(pid, [&first](PasswordFocus focus) { first.push_back(focus); });
    ASSERT_EQ(timers.started.size(), 1u);
    EXPECT_EQ(timers.started[0]->delay, PasswordFieldSource::limit);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.empty());

    timers.started[0]->fire();
    EXPECT_EQ(first, (std::vector<PasswordFocus>{PasswordFocus::unknown, PasswordFocus::unknown}));

    // The application still has not answered the first reading: the next request is answered
    // at once, before its own limit, and sends it nothing.
    const qsizetype calls = silent.callsReceived();
    EXPECT_EQ(ask(fields, pid), PasswordFocus::unknown);
    ASSERT_EQ(timers.started.size(), 2u);
    EXPECT_TRUE(timers.started[1]->stopped);
    EXPECT_EQ(silent.callsReceived(), calls);
}

}  // namespace
