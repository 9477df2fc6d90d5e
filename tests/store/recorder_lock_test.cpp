// The library's recorder lock: one holder at a time, whatever process or release it is, let go
// with the process however it ends, a note for later starts, made only as the library's own
// private files are, and never taken by a process that only reads.
#include "core/store/history_store.h"
#include "core/store/library_folder.h"
#include "core/store/store_error.h"

#include "history_store_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

namespace fs = std::filesystem;
using quillory::HistoryStore;
using quillory::RecorderLock;
using quillory::StoreError;
using quillory::testing::TempFolder;

namespace {

unsigned recorderLockMode(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Another process that holds the lock file as any release of Quillory that records does: an
// flock() on the file by its name, whatever else it does. Ends when the holder goes.
class OtherRecorder {
public:
    explicit OtherRecorder(const fs::path& library) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open((library / RecorderLock::fileName).c_str(), O_RDWR | O_CREAT, 0600);
            const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
            (void)!::write(ready[1], locked ? "y" : "n", 1);
            for (;;) ::pause();
        }
        char answer = 0;
        EXPECT_EQ(::read(ready[0], &answer, 1), 1);
        EXPECT_EQ(answer, 'y');
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~OtherRecorder() { end(); }
    // Killed, as a crash would end it.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

TEST(RecorderLock, IsHeldByOneAtATimeAndTellsTheOthersTheHoldersNote) {
    TempFolder folder;
    const fs::path library = folder.path() / "share" / "Quillory";
    EXPECT_EQ(RecorderLock::heldBy(library), std::nullopt) << "no library yet, nobody holds it";
    {
        const auto held = RecorderLock::take(library, "socket=/run/user/1000/quillory.socket");
        ASSERT_TRUE(held.has_value());
        // Made as the library's own files are: the folder and its parents 0700, the file 0600.
        EXPECT_EQ(recorderLockMode(library), 0700u);
        EXPECT_EQ(recorderLockMode(library.parent_path()), 0700u);
        EXPECT_EQ(recorderLockMode(library / "recorder.lock"), 0600u);
        // A second take, as a second copy in this process or another would try it.
        EXPECT_FALSE(RecorderLock::take(library, "socket=/tmp/runtime-owner/quillory.socket").has_value());
        EXPECT_EQ(RecorderLock::heldBy(library), "socket=/run/user/1000/quillory.socket");
    }
    EXPECT_EQ(RecorderLock::heldBy(library), std::nullopt) << "let go with its holder";
    const auto next = RecorderLock::take(library, "");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(RecorderLock::heldBy(library), "") << "the earlier holder's note is gone";
}

// A note that a full disk kept out is written once there is room, so that a later start still
// reaches the holder instead of saying only that another copy records.
TEST(RecorderLock, ANoteAFullDiskKeptOutIsLeftOnceThereIsRoom) {
    TempFolder folder;
    const fs::path library = folder.path() / "Quillory";
    fs::create_directories(library);
    // No file may grow: as on a full disk, the note cannot be written.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit roomless{0, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &roomless), 0);
    auto held = RecorderLock::take(library, "socket=/run/user/1000/quillory.socket");
    const bool leftWithoutRoom = held && held->leaveNote();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousSignal);
    ASSERT_TRUE(held.has_value()) << "a full disk still lets the lock be taken";
    EXPECT_FALSE(leftWithoutRoom);
    EXPECT_EQ(RecorderLock::heldBy(library), "");

    EXPECT_TRUE(held->leaveNote());
    EXPECT_EQ(RecorderLock::heldBy(library), "socket=/run/user/1000/quillory.socket");
    EXPECT_TRUE(held->leaveNote()) << "left once, it stays";
}

// Another release, or a copy with another runtime folder, holds the file: it is not taken
// from it; once that process has ended, even killed, it is free.
TEST(RecorderLock, AnotherProcessKeepsItUntilItEnds) {
    TempFolder folder;
    const fs::path library = folder.path() / "Quillory";
    fs::create_directories(library);
    OtherRecorder other(library);
    EXPECT_FALSE(RecorderLock::take(library, "mine").has_value());
    EXPECT_TRUE(RecorderLock::heldBy(library).has_value());
    other.end();
    EXPECT_TRUE(RecorderLock::take(library, "mine").has_value());
}

// quillory-mcp reads beside the recorder: it neither takes nor waits for the lock.
TEST(RecorderLock, AReaderNeverTakesIt) {
    TempFolder folder;
    const fs::path library = folder.path() / "Quillory";
    HistoryStore{library};
    {
        const auto reader = HistoryStore::openReadingOnly(library);
        const auto held = RecorderLock::take(library, "");
        EXPECT_TRUE(held.has_value()) << "a reader leaves it free";
        const auto another = HistoryStore::openReadingOnly(library);
        EXPECT_NE(another, nullptr) << "and reads while it is held";
    }
}

TEST(RecorderLock, ALinkInPlaceOfTheFileIsRefusedAndLeftAlone) {
    TempFolder folder;
    const fs::path library = folder.path() / "Quillory";
    fs::create_directories(library);
    const fs::path elsewhere = folder.path() / "elsewhere.txt";
    std::ofstream(elsewhere) << "keep me";
    ::chmod(elsewhere.c_str(), 0644);
    fs::create_symlink(elsewhere, library / "recorder.lock");
    try {
        RecorderLock::take(library, "note");
        ADD_FAILURE() << "a link was followed";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("is a link"), std::string::npos) << error.what();
    }
    EXPECT_EQ(recorderLockMode(elsewhere), 0644u);
    std::ifstream in(elsewhere);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
    EXPECT_EQ(RecorderLock::heldBy(library), std::nullopt);
}

}  // namespace
