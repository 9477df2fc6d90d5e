// The password question when the accessibility bus itself fails it: a bus started anew, which
// hands out the names of the old one to other applications, and each call of a question failing
// in turn. Small accessible applications (the fake browser with a focused field) stand for real
// ones: what is tested is how the answers of the bus are read, not a toolkit. Only a page that a
// web engine shows from a process of its own is a real one (WebKitGTK), as nothing else shows it.
#include "platform/accessibility/accessibility_bus.h"
#include "platform/accessibility/accessible_password_fields.h"

#include "asking.h"
#include "fake_browser/fake_browser_process.h"
#include "support/event_loop.h"
#include "support/password_window/field_window.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quillory;
using namespace quillory::accessibility;
using quillory::testing::askFocus;
using quillory::testing::ensureCoreApplication;
using quillory::testing::FakeBrowser;
using quillory::testing::FieldWindow;
using quillory::testing::spinUntil;

namespace {

// An accessibility bus of the test's own at a fixed address, which the registry joins when an
// application first calls it, as a desktop's does. It can be stopped and started again there.
class PrivateBus {
public:
    explicit PrivateBus(const QString& folder)
        : address_("unix:path=" + QDir(folder).filePath("bus")), asked_("AT_SPI_BUS_ADDRESS", address_.toStdString()) {
        start();
    }
    ~PrivateBus() { stop(); }

    bool started() const { return started_; }

    void start() {
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=/usr/share/defaults/at-spi2/accessibility.conf"),
                       QStringLiteral("--nofork"), QStringLiteral("--print-address"), "--address=" + address_});
        started_ = daemon_.waitForStarted() && spinUntil([this] { return daemon_.canReadLine(); });
        daemon_.readAll();
    }

    // The bus goes, and with it every connection to it (the registry ends too).
    void stop() {
        daemon_.kill();
        daemon_.waitForFinished();
        QFile::remove(address_.mid(QStringLiteral("unix:path=").size()));
    }

private:
    QString address_;
    // The bus this process asks, for the life of the object.
    quillory::testing::ScopedEnvironment asked_;
    QProcess daemon_;
    bool started_ = false;
};

// Each name the bus hands out, in order: a bus started anew gives the first application the
// name the first one had before.
TEST(BusFaults, ABusStartedAnewIsAskedAfreshThoughItHandsOutTheOldNames) {
    ensureCoreApplication();
    QTemporaryDir folder;
    PrivateBus bus(folder.path());
    ASSERT_TRUE(bus.started());
    AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>());

    std::optional<FakeBrowser> plain(std::in_place, QStringList{"--field", "plain"});
    ASSERT_TRUE(plain->ready());
    EXPECT_EQ(askFocus(fields, {plain->pid(), {}, {}}), PasswordFocus::elsewhere);

    plain.reset();
    bus.stop();
    bus.start();
    ASSERT_TRUE(bus.started());
    FakeBrowser password({"--field", "password"});
    ASSERT_TRUE(password.ready());
    // The reader finds the bus gone and connects to the new one in its own time.
    EXPECT_TRUE(spinUntil([&] { return askFocus(fields, {password.pid(), {}, {}}) == PasswordFocus::password; }))
        << "another application was asked in its place";
}

// Where a call of the question fails (any error, or none in time), the question cannot have
// seen everything: whatever the failed call was, a focused password field is never answered
// with "no password field". Each call of a question is failed in turn, with each kind of error.
TEST(BusFaults, EveryCallThatFailsLeavesAFocusedPasswordFieldUnsettledNeverElsewhere) {
    ensureCoreApplication();
    struct Case {
        const char* name;
        QStringList arguments;
        // Asked about the window as the capture names it.
        bool unnamed = false;
        // A WebKitGTK page whose password field took the focus as it loaded, instead.
        bool page = false;
    };
    const std::vector<Case> cases = {
        {"an application that searches itself", {"--field", "password", "--collection"}},
        {"an application that searches itself, a field whose characters are hidden", {"--field", "hidden", "--collection"}},
        {"an application that is walked", {"--field", "password"}},
        {"a window that names no process", {"--field", "password", "--collection"}, true},
        {"a page whose password field took the focus as it loaded, which only the page itself tells", {}, false, true},
    };
    const std::vector<QString> errors = {QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                         QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                         QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                                         QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<FakeBrowser> application;
        std::optional<FieldWindow> page;
        if (c.page) {
            page.emplace(FieldWindow::Toolkit::webkit, FieldWindow::Options{.arguments = {"--autofocus", "password"}});
        } else {
            application.emplace(c.arguments);
        }
        ASSERT_TRUE(c.page ? page->ready() : application->ready());
        const std::int32_t pid = c.page ? page->pid() : application->pid();
        const FrontWindow front = c.unnamed ? FrontWindow{0, {"org.example.NoSuchProgram"}, "Example — Fake Browser"}
                                            : FrontWindow{pid, {}, {}};

        // Counts the calls of one question, failing the one numbered `failing` (none when -1).
        std::atomic<int> calls = 0;
        std::atomic<int> failing = -1;
        std::atomic<int> error = 0;
        const auto askFailing = [&](int call) {
            calls = 0;
            failing = call;
            const auto fault = [&](const QDBusMessage&) -> std::optional<QString> {
                if (calls++ != failing) return std::nullopt;
                return errors[static_cast<std::size_t>(error.load()) % errors.size()];
            };
            AccessiblePasswordFields fields(std::make_shared<AccessibilityBus>(fault));
            return askFocus(fields, front);
        };

        // A page shows its objects on the bus once first asked, in its own time.
        ASSERT_TRUE(spinUntil([&] { return askFailing(-1) == PasswordFocus::password; }));
        const int made = calls;
        ASSERT_GT(made, 2);
        for (int call = 0; call < made; ++call) {
            for (std::size_t kind = 0; kind < errors.size(); ++kind) {
                error = static_cast<int>(kind);
                const auto answer = askFailing(call);
                EXPECT_TRUE(answer == PasswordFocus::password || answer == PasswordFocus::unknown)
                    << "call " << call << " failing with " << errors[kind].toStdString() << " was answered "
                    << (answer ? static_cast<int>(*answer) : -1);
            }
        }
    }
}

}  // namespace
