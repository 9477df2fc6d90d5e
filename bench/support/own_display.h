// For benchmark programs that measure the screen: each runs on a private Xvfb with openbox
// of a fixed size (scripts/with-xvfb), so it measures the same screen everywhere, and starts
// the programs that put something on it.
#pragma once

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace quillory::bench {

// Runs this program again under `launcher` with `--size size` and `options`, unless `marker` is
// set in the environment (this is that run already). Returns only in the run under the launcher.
inline void runUnder(int argc, char** argv, const std::string& launcher, const char* size, const char* marker,
                     const std::vector<std::string>& options = {}) {
    if (std::getenv(marker)) return;
    setenv(marker, "1", 1);
    std::vector<char*> args{const_cast<char*>(launcher.c_str()), const_cast<char*>("--size"), const_cast<char*>(size)};
    for (const std::string& option : options) args.push_back(const_cast<char*>(option.c_str()));
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::perror(launcher.c_str());
    std::exit(1);
}

// Runs this program again under `sourceDir`/scripts/with-xvfb with a screen of `size`
// ("WIDTHxHEIGHT"), unless this is that run already. Returns only in the run on Xvfb.
inline void runOnOwnDisplay(int argc, char** argv, const std::string& sourceDir, const char* size) {
    runUnder(argc, argv, sourceDir + "/scripts/with-xvfb", size, "QUILLORY_BENCH_ON_XVFB");
}

// Starts a program found on the PATH; its process id, or -1.
inline pid_t spawn(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

// Ends the programs started with spawn() and waits for them.
inline void stopAll(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) kill(pid, SIGTERM);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

}  // namespace quillory::bench
