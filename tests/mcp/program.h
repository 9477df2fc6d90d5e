// Runs a built program as a child process with pipes on its standard input, output and
// error, the way an assistant's MCP client starts quillory-mcp.
#pragma once

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillory::testing {

class Program {
public:
    struct Setup {
        std::vector<std::string> args;  // after the program's path
        std::map<std::string, std::optional<std::string>> environment;  // none removes the variable
        std::filesystem::path workingDirectory;
        // Hands over standard input and output in non-blocking mode, as some clients do.
        bool nonBlocking = false;
    };

    Program(const std::string& path, const Setup& setup) {
        std::signal(SIGPIPE, SIG_IGN);  // a program that has exited must fail a write, not the test
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!setup.environment.contains(entry.substr(0, entry.find('=')))) env.push_back(entry);
        }
        for (const auto& [name, value] : setup.environment) {
            if (value) env.push_back(name + "=" + *value);
        }
        std::vector<std::string> argv = {path};
        argv.insert(argv.end(), setup.args.begin(), setup.args.end());
        std::vector<char*> argp, envp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        if (setup.nonBlocking) {
            for (const int fd : {in[0], out[1]}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            if (!setup.workingDirectory.empty() && chdir(setup.workingDirectory.c_str()) != 0) _exit(127);
            execve(path.c_str(), argp.data(), envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        input_ = in[1];
        output_ = out[0];
        error_ = err[0];
    }

    ~Program() {
        closeInput();
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
        if (error_ >= 0) close(error_);
    }

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error("write to the program failed");
            done += static_cast<std::size_t>(n);
        }
    }

    void closeInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // Stops reading the program's standard output, as a client that has gone away.
    void closeOutput() {
        if (output_ >= 0) close(output_);
        output_ = -1;
    }

    // The next line of standard output without its line feed; none when the program closes
    // its output first. Waits at most `seconds` so that a silent server fails the test.
    std::optional<std::string> readLine(int seconds = 30) {
        for (;;) {
            if (const auto feed = pending_.find('\n'); feed != std::string::npos) {
                std::string line = pending_.substr(0, feed);
                pending_.erase(0, feed + 1);
                return line;
            }
            pollfd p{output_, POLLIN, 0};
            if (poll(&p, 1, seconds * 1000) <= 0) return std::nullopt;
            char chunk[65536];
            const ssize_t n = read(output_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    pid_t pid() const { return pid_; }

    // The most memory the program has held so far (its resident high-water mark), in bytes;
    // 0 once it has exited.
    std::size_t peakMemory() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
        }
        return 0;
    }

    // Whether the program has not exited yet.
    bool running() {
        if (status_) return false;
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = raw;
        return !status_;
    }

    struct Finished {
        int status = -1;  // exit status, or -1 when killed by a signal
        std::string output;
        std::string error;
    };

    // Closes standard input and collects everything until the program exits.
    Finished finish() {
        closeInput();
        Finished result;
        result.output = std::move(pending_);
        if (output_ >= 0) result.output += drain(output_);
        result.error = drain(error_);
        if (!status_) {
            int raw = 0;
            waitpid(pid_, &raw, 0);
            status_ = raw;
        }
        result.status = WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
        return result;
    }

    // finish(), for a program that may hang: one that has not closed its output `seconds`
    // after its input was closed is killed, and none comes back, so the test fails instead
    // of waiting for good.
    std::optional<Finished> finishWithin(int seconds) {
        closeInput();
        char chunk[65536];
        while (output_ >= 0) {
            pollfd p{output_, POLLIN, 0};
            if (poll(&p, 1, seconds * 1000) <= 0) {
                kill(pid_, SIGKILL);
                int raw = 0;
                waitpid(pid_, &raw, 0);
                status_ = raw;
                return std::nullopt;
            }
            const ssize_t n = read(output_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
        return finish();
    }

    static Finished run(const std::string& path, const Setup& setup, const std::string& input = {}) {
        Program program(path, setup);
        program.send(input);
        return program.finish();
    }

private:
    static std::string drain(int& fd) {
        std::string all;
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            all.append(chunk, static_cast<std::size_t>(n));
        }
        close(fd);
        fd = -1;
        return all;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

}  // namespace quillory::testing
