// The program itself, started as a child process.
#include "program.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <csignal>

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
        if (c.keysKept) EXPECT_TRUE(home.hasSetting("recordsAfterRelaunch"));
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

TEST(Program, ADemoSnapshotRunsBesideTheOwnersInstance) {
    Home home;
    Program owner(home, {});
    launched(owner);
    const QString picture = home.runtime() + "/demo.png";
    Program demo(home, {"--demo", "--snapshot", picture, "--snapshot-hold", "0"});
    EXPECT_EQ(demo.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(picture)) << "drawn by the demo run, not handed over";
    EXPECT_FALSE(home.hasSetting("appearanceMode")) << "the demo run wrote no setting";
    EXPECT_TRUE(owner.isRunning());
}

}  // namespace
}  // namespace quillory
