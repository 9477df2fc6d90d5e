// For benchmark programs that measure the screen: each runs on a private Xvfb with openbox
// of a fixed size (scripts/with-xvfb), so it measures the same screen everywhere, and starts
// the programs that put something on it.
#pragma once

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace quillory::bench {

// Runs this program again under `sourceDir`/scripts/with-xvfb with a screen of `size`
// ("WIDTHxHEIGHT"), unless this is that run already. Returns only in the run on Xvfb.
inline void runOnOwnDisplay(int argc, char** argv, const std::string& sourceDir, const char* size) {
    if (std::getenv("QUILLORY_BENCH_ON_XVFB")) return;
    setenv("QUILLORY_BENCH_ON_XVFB", "1", 1);
    const std::string launcher = sourceDir + "/scripts/with-xvfb";
    std::vector<char*> args{const_cast<char*>(launcher.c_str()), const_cast<char*>("--size"), const_cast<char*>(size)};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::perror("with-xvfb");
    std::exit(1);
}

// Starts a program found on the PATH; its process id, or -1.
inline pid_t spawn(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

}  // namespace quillory::bench
