/*
 * Checks that SingleInstance lets one start per folder listen and hold the lock, with socket and
 * lock files readable by their owner only. A later start finds it running and hands over, which
 * raises showRequested once. Requests the running instance does not know get no answer, a lock
 * goes with the instance that held it, a stale socket file is replaced, and a replacing start
 * waits for the holder to go.
 */
#include "app/shell/single_instance.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace quillory {
namespace {

using testing::TempFolder;
using Claim = SingleInstance::Claim;

QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// lstat reports the file itself rather than what a link points to; 0 stands for a path that could
// not be read, which no expected mode equals.
mode_t modeOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    // 07777 keeps the permission, setuid, setgid and sticky bits, so 0600 means owner read and
    // write and nothing more.
    return status.st_mode & 07777;
}

// Runs `later` on a thread of its own (a later start of the program blocks while it waits for
// the answer) and this thread's event loop meanwhile, which the running instance answers from.
template <typename Later>
void whileRunning(Later later) {
    // Set by the other thread and read here, hence atomic; the loop pumps events in 20 millisecond
    // slices until later has returned.
    std::atomic<bool> done = false;
    std::thread thread([&] {
        later();
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread.join();
}

TEST(SingleInstance, ALaterStartHandsOverToTheRunningOne) {
    TempFolder folder;
    SingleInstance running(text(folder.path()));
    ASSERT_EQ(running.claim(false), Claim::primary);
    EXPECT_TRUE(running.isListening());
    EXPECT_EQ(modeOf(running.socketPath()), 0600u);
    EXPECT_EQ(modeOf(running.lockPath()), 0600u);
    int shown = 0;
    QObject::connect(&running, &SingleInstance::showRequested, [&] { ++shown; });

    Claim claim = Claim::primary;
    bool handedOver = false;
    whileRunning([&] {
        SingleInstance later(text(folder.path()));
        // Not replacing and waiting no time, so the claim returns at once while the first instance
        // holds the lock.
        claim = later.claim(false, std::chrono::milliseconds(0));
        if (claim == Claim::running) handedOver = later.handOver();
    });
    EXPECT_EQ(claim, Claim::running);
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(shown, 1);
}

TEST(SingleInstance, ARequestItDoesNotKnowIsNotAnswered) {
    TempFolder folder;
    SingleInstance running(text(folder.path()));
    ASSERT_EQ(running.claim(false), Claim::primary);
    int shown = 0;
    QObject::connect(&running, &SingleInstance::showRequested, [&] { ++shown; });

    // An unknown line, then 200 bytes with no line end.
    for (const QByteArray& request : {QByteArray("raise\n"), QByteArray(200, 'x')}) {
        QByteArray reply;
        whileRunning([&] {
            QLocalSocket socket;
            socket.connectToServer(running.socketPath());
            if (!socket.waitForConnected(5000)) return;
            socket.write(request);
            socket.waitForBytesWritten(5000);
            // The instance hangs up without a word.
            while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(5000)) reply += socket.readAll();
            reply += socket.readAll();
        });
        EXPECT_TRUE(reply.isEmpty()) << reply.toStdString();
    }
    EXPECT_EQ(shown, 0);
}

TEST(SingleInstance, TheLockGoesWithItsHolderAndAStaleSocketIsReplaced) {
    TempFolder folder;
    {
        SingleInstance first(text(folder.path()));
        ASSERT_EQ(first.claim(false), Claim::primary);
        SingleInstance second(text(folder.path()));
        // A second claim while the first holds the lock reports it running and does not listen
        // itself.
        EXPECT_EQ(second.claim(false, std::chrono::milliseconds(0)), Claim::running);
        EXPECT_FALSE(second.isListening());
    }
    // A crashed instance leaves its socket file behind.
    std::ofstream(folder.path() / "quillory.socket") << "stale";
    SingleInstance next(text(folder.path()));
    EXPECT_EQ(next.claim(false), Claim::primary);
    EXPECT_TRUE(next.isListening());
}

TEST(SingleInstance, AReplacingStartWaitsForTheHolderToGo) {
    TempFolder folder;
    auto old = std::make_unique<SingleInstance>(text(folder.path()));
    ASSERT_EQ(old->claim(false), Claim::primary);
    {
        SingleInstance impatient(text(folder.path()));
        // Replacing, but with no time to wait, the claim fails while the holder stays.
        EXPECT_EQ(impatient.claim(true, std::chrono::milliseconds(0)), Claim::running) << "the holder never went";
    }
    Claim claim = Claim::running;
    std::thread replacing([&] {
        SingleInstance reopened(text(folder.path()));
        claim = reopened.claim(true, std::chrono::seconds(30));
    });
    // Destroying the holder frees the lock while the other thread waits up to 30 seconds; claim is
    // read only after join.
    old.reset();
    replacing.join();
    EXPECT_EQ(claim, Claim::primary);
}

}  // namespace
}  // namespace quillory
