#include "core/capture/process_table.h"
#include "core/file_text.h"
#include "core/unique_fd.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>

#include <atomic>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace quillory;

namespace {

// A child that waits to be killed.
pid_t sleepingChild() {
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) ::pause();
    }
    return child;
}

}  // namespace

TEST(ProcessTable, AProcessThatEndsWhileItIsReadIsGoneNotAnError) {
    // The kernel fails a read of /proc/PID/... with ESRCH once the process was reaped after
    // the file was opened. The window between the open and the read is short, so the race is
    // run many times: each round one thread kills and reaps a child while this one reads its
    // files over and over until they are gone. Every answer is the whole file or none.
    const char* const files[] = {"status", "cmdline", "comm", "stat"};
    for (int round = 0; round < 400; ++round) {
        const pid_t child = sleepingChild();
        ASSERT_GT(child, 0);
        std::atomic<bool> go = false;
        const std::jthread ender([&] {
            while (!go.load()) std::this_thread::yield();
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        });
        const char* name = files[round % std::size(files)];
        go = true;
        for (;;) {
            const std::optional<std::string> text = processFile(child, name);
            if (!text) break;
            if (std::string_view(name) == "status") {
                EXPECT_TRUE(text->starts_with("Name:")) << *text;
            } else if (std::string_view(name) == "stat") {
                EXPECT_TRUE(text->starts_with(std::to_string(child) + " ")) << *text;
            }
        }
    }
}

TEST(ProcessTable, ReadsTheFilesOfALiveProcess) {
    const pid_t child = sleepingChild();
    ASSERT_GT(child, 0);
    const std::optional<std::string> status = processFile(child, "status");
    const std::optional<std::string> commandLine = processFile(child, "cmdline");
    const std::optional<std::string> missing = processFile(child, "no-such-file");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->starts_with("Name:"));
    EXPECT_NE(status->find("\nPid:\t" + std::to_string(child) + "\n"), std::string::npos);
    ASSERT_TRUE(commandLine);
    EXPECT_EQ(commandLine, processFile(::getpid(), "cmdline"));
    EXPECT_FALSE(missing);
    EXPECT_FALSE(processFile(child, "status")) << "a reaped process has no files";
}

TEST(FileText, AFileOfAProcessReapedAfterItWasOpenedIsNoAnswer) {
    // The race above without its timing: the file is opened while the process runs and read
    // (again through this process's own descriptor of it) after the process was reaped.
    for (const char* name : {"status", "cmdline", "comm", "stat"}) {
        const pid_t child = sleepingChild();
        ASSERT_GT(child, 0);
        const std::string path = "/proc/" + std::to_string(child) + "/" + name;
        const UniqueFd opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(opened) << path;
        EXPECT_EQ(fileText("/proc/self/fd/" + std::to_string(opened.get())), std::nullopt) << name;
    }
}

TEST(FileText, ReadsAWholeFile) {
    const quillory::testing::TempFolder folder;
    std::string large;
    for (int i = 0; large.size() < 300'000; ++i) large += std::to_string(i) + '\0' + "line\n";
    struct Case {
        const char* name;
        std::string text;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"short", "[Desktop Entry]\nName=Foot\n"}, Case{"large", large}}) {
        const auto path = folder.path() / c.name;
        std::ofstream(path, std::ios::binary) << c.text;
        EXPECT_EQ(fileText(path), c.text) << c.name;
    }
    EXPECT_EQ(fileText(folder.path() / "missing"), std::nullopt);
    EXPECT_EQ(fileText(folder.path()), std::nullopt) << "a folder";
}
