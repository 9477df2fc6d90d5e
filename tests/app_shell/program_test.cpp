// The program itself, started as a child process.
#include "program.h"

#include "core/store/library_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <pwd.h>

#include <csignal>
#include <cstdlib>
#include <optional>

namespace quillory {
namespace {

using testing::Home;
using testing::Program;

// The program has launched and handled what it posted while launching (its settings written
// back among it): two answers come from two turns of its event loop.
void launched(const Program& program) {
    ASSERT_TRUE(program.answers());
    ASSERT_TRUE(program.answers());
}

TEST(Program, QuitSignalsEndItInOrder) {
    struct Case {
        const char* what;
        int signal;
        bool keysKept;
    };
    const Case cases[] = {
        {"SIGTERM: a system quit", SIGTERM, true},
        {"SIGHUP: a system quit", SIGHUP, true},
        {"SIGINT: Ctrl+C in a terminal, an ordinary quit", SIGINT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        const double now = QDateTime::currentSecsSinceEpoch();
        // A timed pause that outlived the last run: resumed at launch, its end stays stored.
        home.setSetting("pausedUntil", now + 3600);
        Program quillory(home, {});
        launched(quillory);
        // A relaunch mark written meanwhile (the launch took the old one). The program never
        // read this one, so only a quit that keeps the keys shows on it.
        home.setSetting("recordsAfterRelaunch", now);

        quillory.signal(c.signal);
        EXPECT_EQ(quillory.exitCode(), 0);
        EXPECT_EQ(home.hasSetting("pausedUntil"), c.keysKept);
        if (c.keysKept) {
            EXPECT_TRUE(home.hasSetting("recordsAfterRelaunch"));
        }
        EXPECT_EQ(SingleInstance(home.runtime()).claim(false), SingleInstance::Claim::primary) << "the lock is let go";
    }
}

TEST(Program, ALaterStartHandsOverAndEnds) {
    Home home;
    Program first(home, {});
    launched(first);

    Program second(home, {});
    EXPECT_EQ(second.exitCode(), 0);
    Program atLogin(home, {"--launched-at-login"});
    EXPECT_EQ(atLogin.exitCode(), 0) << "a login start leaves the running one alone";
    EXPECT_TRUE(first.isRunning());
    EXPECT_TRUE(first.answers());

    first.signal(SIGTERM);
    EXPECT_EQ(first.exitCode(), 0);
}

// A second start without XDG_RUNTIME_DIR (from su, a script or a service) has a runtime
// folder of its own, where the first one's lock is not: the library's lock stops it. It shows
// the first one's window and ends; when it cannot reach the first, it stays without recording
// (the window says why), and the first keeps the library.
TEST(Program, ALaterStartWithAnotherRuntimeFolderHandsOverThroughTheLibrary) {
    Home home;
    Program first(home, {});
    launched(first);
    const std::filesystem::path lock = home.path("data") / "Quillory" / "recorder.lock";
    EXPECT_TRUE(testing::within([&] { return RecorderLock::heldBy(lock.parent_path()).has_value(); }));
    EXPECT_EQ(RecorderLock::heldBy(lock.parent_path()), SingleInstance(home.runtime()).socketPath().toStdString());

    QProcessEnvironment elsewhere = home.environment(true);
    elsewhere.remove("XDG_RUNTIME_DIR");
    Program second(home, QStringLiteral(QUILLORY_PROGRAM), {}, elsewhere);
    EXPECT_EQ(second.exitCode(), 0) << "handed over to the first";
    Program atLogin(home, QStringLiteral(QUILLORY_PROGRAM), {"--launched-at-login"}, elsewhere);
    EXPECT_EQ(atLogin.exitCode(), 0) << "a login start leaves the recording one alone";

    // The first one cannot be reached (its socket gone): the second runs, records nothing.
    ASSERT_TRUE(QFile::remove(SingleInstance(home.runtime()).socketPath()));
    Program unreachable(home, QStringLiteral(QUILLORY_PROGRAM), {}, elsewhere);
    // Qt's own runtime folder when XDG_RUNTIME_DIR is unset, under the temporary folder.
    const QString itsRuntime =
        QString::fromStdString((home.path("tmp") / ("runtime-" + std::string(::getpwuid(::geteuid())->pw_name))).string());
    EXPECT_TRUE(testing::within([&] { return !unreachable.isRunning() || SingleInstance(itsRuntime).handOver(); }));
    EXPECT_TRUE(unreachable.isRunning()) << "it stays, saying another Quillory records";
    EXPECT_EQ(RecorderLock::heldBy(lock.parent_path()), SingleInstance(home.runtime()).socketPath().toStdString())
        << "the first still holds the library";
    unreachable.signal(SIGTERM);
    EXPECT_EQ(unreachable.exitCode(), 0);
    EXPECT_TRUE(first.isRunning());
    first.signal(SIGTERM);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(RecorderLock::heldBy(lock.parent_path()), std::nullopt) << "let go as the first ends";
}

// The model's reopen() starts the new instance with --reopened and then quits: the new one
// waits for the old one to go instead of handing over to it.
TEST(Program, AReopenedStartTakesOverOnceTheOldInstanceIsGone) {
    Home home;
    Program old(home, {});
    launched(old);
    Program reopened(home, {"--reopened"});
    old.signal(SIGTERM);
    EXPECT_EQ(old.exitCode(), 0);
    EXPECT_TRUE(reopened.answers()) << "the new instance is the one instance now";
    reopened.signal(SIGTERM);
    EXPECT_EQ(reopened.exitCode(), 0);
}

// Snapshot mode draws the main window, or in a demo run with --snapshot-settings the settings
// in its place, and quits; a demo run leaves the owner's running instance alone.
TEST(Program, ADemoSnapshotRunsBesideTheOwnersInstance) {
    struct Case {
        const char* name;
        QStringList options;
    };
    const Case cases[] = {
        {"program_workspace", {}},
        {"program_settings", {"--snapshot-settings", "privacy"}},
    };
    Home home;
    Program owner(home, {});
    launched(owner);
    QImage workspace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString picture = home.runtime() + "/" + c.name + ".png";
        Program demo(home, QStringList{"--demo", "--snapshot", picture} + c.options);
        EXPECT_EQ(demo.exitCode(), 0);
        const QImage drawn(picture);
        ASSERT_FALSE(drawn.isNull()) << "drawn by the demo run, not handed over";
        EXPECT_EQ(drawn.size(), QSize(1240, 820)) << "the main window as it opens";
        if (workspace.isNull()) {
            workspace = drawn;
        } else {
            EXPECT_NE(drawn, workspace) << "the settings in the main window's place";
        }
        // Kept for a person to look at.
        if (const char* folder = std::getenv("QUILLORY_SNAPSHOT_DIR")) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            drawn.save(QString::fromLocal8Bit(folder) + "/" + c.name + ".png");
        }
    }
    EXPECT_FALSE(home.hasSetting("appearanceMode")) << "the demo runs wrote no setting";
    EXPECT_TRUE(owner.isRunning());
}

// Text recognition keeps to one thread however Quillory is started: the program sets the
// limit itself when it finds none (and leaves one the owner chose), and `make run`'s script
// and the desktop entry set it to one.
TEST(Program, RecognitionKeepsToOneThreadHoweverItIsStarted) {
    const QString program = QStringLiteral(QUILLORY_PROGRAM);
    QFile entry(QStringLiteral(QUILLORY_SOURCE_DIR "/resources/desktop/quillory.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList exec;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n')) {
        if (line.startsWith("Exec=")) exec = line.mid(5).split(' ', Qt::SkipEmptyParts);
    }
    ASSERT_GE(exec.size(), 2);

    struct Case {
        const char* what;
        QString command;
        QStringList arguments;
        std::optional<QString> limit;
        QString expected;
    };
    const Case cases[] = {
        {"the program without a limit", program, {}, std::nullopt, "1"},
        {"the program with the owner's limit", program, {}, "4", "4"},
        {"make run's script", QStringLiteral(QUILLORY_SOURCE_DIR "/scripts/run"), {QStringLiteral(QUILLORY_BUILD_DIR)}, "4", "1"},
        {"the desktop entry", exec.first(), exec.mid(1), "4", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        QProcessEnvironment environment = home.environment(true);
        environment.remove("OMP_THREAD_LIMIT");
        if (c.limit) environment.insert("OMP_THREAD_LIMIT", *c.limit);
        // The entry names the program as installed: found on the PATH.
        environment.insert("PATH", QFileInfo(program).absolutePath() + ":" + environment.value("PATH"));
        Program quillory(home, c.command, c.arguments, environment);
        launched(quillory);
        EXPECT_EQ(quillory.environmentValue("OMP_THREAD_LIMIT"), c.expected);
        quillory.signal(SIGTERM);
        EXPECT_EQ(quillory.exitCode(), 0);
    }
}

// --help and --version answer on standard output with no display at all (the platform
// plugin would abort there), whatever else is on the command line; a snapshot option's value
// is not a question.
TEST(Program, HelpAndVersionAnswerWithoutADisplay) {
    struct Case {
        QStringList arguments;
        const char* expected;
    };
    const Case cases[] = {
        {{"--version"}, "quillory " QUILLORY_VERSION "\n"},
        {{"--demo", "--version"}, "quillory " QUILLORY_VERSION "\n"},
        {{"--help"}, "Usage: quillory [OPTION]..."},
        {{"-h"}, "Usage: quillory [OPTION]..."},
        {{"--snapshot-query", "--version", "--help"}, "Usage: quillory [OPTION]..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        Home home;
        QProcessEnvironment environment = home.environment(true);
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        Program quillory(home, QStringLiteral(QUILLORY_PROGRAM), c.arguments, environment);
        EXPECT_EQ(quillory.exitCode(), 0);
        const QString out = QString::fromUtf8(quillory.process().readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(QString::fromUtf8(c.expected))) << out.toStdString();
        EXPECT_TRUE(out.endsWith('\n'));
    }
}

// make run's script starts only the application: without one built it says so and fails,
// starting nothing else.
TEST(Program, MakeRunsScriptWithoutABuiltApplicationSaysSoAndFails) {
    testing::TempFolder empty;
    QProcess run;
    run.start(QStringLiteral(QUILLORY_SOURCE_DIR "/scripts/run"), {QString::fromStdString(empty.path().string())});
    ASSERT_TRUE(run.waitForFinished(Program::patience));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_THAT(run.readAllStandardError().toStdString(), ::testing::HasSubstr("run 'make build' first"));
}

}  // namespace
}  // namespace quillory
