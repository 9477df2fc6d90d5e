// A program that a test speaks to a line at a time over its standard input and output (a
// helper that answers commands, or GnuPG's pinentry over its Assuan pipe); ended with the
// object: its input closes, then it is stopped.
#pragma once

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillory::testing {

class PipedProgram {
public:
    // Found on PATH as argv[0] is. Throws when it cannot start.
    explicit PipedProgram(const std::vector<std::string>& argv) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            throw std::runtime_error("no pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
        if (failed != 0) {
            pid_ = -1;
            close(input_);
            close(output_);
            throw std::runtime_error("cannot start " + argv.at(0));
        }
    }
    ~PipedProgram() {
        close(input_);
        close(output_);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    pid_t pid() const { return pid_; }

    // False when the program no longer reads.
    bool send(const std::string& line) {
        const std::string text = line + '\n';
        return write(input_, text.data(), text.size()) == ssize_t(text.size());
    }

    // Its next line; empty when none came within `within`.
    std::string readLine(std::chrono::milliseconds within = std::chrono::seconds(15)) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{output_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, int(left.count())) != 1) return {};
            char buffer[256];
            const ssize_t n = read(output_, buffer, sizeof buffer);
            if (n <= 0) return {};
            pending_.append(buffer, std::size_t(n));
        }
    }

private:
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    std::string pending_;
};

}  // namespace quillory::testing
