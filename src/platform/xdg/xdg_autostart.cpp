#include "platform/xdg/xdg_autostart.h"

#include "platform/xdg/desktop_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absoluteFolder(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return std::nullopt;
    fs::path folder(value);
    // The base directory rules ignore relative paths.
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

std::runtime_error failure(const std::string& what, const fs::path& path, int error) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// A program named without a folder is found as the session would find it, on PATH.
std::optional<fs::path> onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty()) continue;
        const fs::path candidate = fs::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category());
        written += static_cast<std::size_t>(n);
    }
}

bool isEnv(const std::string& program) { return program == "env" || program.ends_with("/env"); }

bool isAssignment(const std::string& word) {
    const auto equals = word.find('=');
    return equals != std::string::npos && equals > 0 && !word.starts_with('-');
}

}  // namespace

std::optional<std::string> XdgAutostart::programOf(const std::vector<std::string>& arguments) {
    auto word = arguments.begin();
    if (word == arguments.end()) return std::nullopt;
    if (!isEnv(*word)) return *word;
    ++word;
    while (word != arguments.end() && isAssignment(*word)) ++word;
    // env with options of its own runs the program in a way the entry does not say.
    if (word == arguments.end() || word->starts_with('-')) return std::nullopt;
    return *word;
}

std::vector<std::string> XdgAutostart::execArguments() const {
    const std::string program = executable_.string();
    // env would take a program path holding "=" for one more variable.
    if (program.find('=') != std::string::npos) return {program, launchedAtLogin};
    return {"env", threadLimit, program, launchedAtLogin};
}

XdgAutostart::XdgAutostart(fs::path executable, std::string id)
    : executable_(std::move(executable)), id_(std::move(id)) {}

fs::path XdgAutostart::thisExecutable() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    // A program file replaced while it runs (an upgrade) reads as "<path> (deleted)"; the
    // path still names the program the next login should open.
    constexpr std::string_view deleted = " (deleted)";
    const std::string text = path.string();
    if (text.ends_with(deleted)) path = text.substr(0, text.size() - deleted.size());
    return path;
}

std::optional<fs::path> XdgAutostart::file() const {
    std::optional<fs::path> config = absoluteFolder("XDG_CONFIG_HOME");
    if (!config) {
        const auto home = absoluteFolder("HOME");
        if (!home) return std::nullopt;
        config = *home / ".config";
    }
    return *config / "autostart" / (id_ + ".desktop");
}

bool XdgAutostart::namesThisProgram(const std::string& program) const {
    if (program.empty()) return false;
    fs::path candidate(program);
    if (program.find('/') == std::string::npos) {
        const auto found = onPath(program);
        if (!found) return false;
        candidate = *found;
    }
    if (candidate == executable_) return true;
    std::error_code error;
    return fs::equivalent(candidate, executable_, error);
}

LoginItemBackend::Status XdgAutostart::status() const {
    const auto path = file();
    if (!path || executable_.empty()) return Status::notFound;
    std::error_code error;
    const fs::file_status found = fs::status(*path, error);
    if (found.type() == fs::file_type::not_found || error == std::errc::not_a_directory)
        return Status::notRegistered;
    if (error) return Status::notFound;
    const auto keys = DesktopFile::readMainGroup(*path);
    if (!keys) return Status::notFound;
    const auto value = [&](const std::string& key) {
        const auto it = keys->find(key);
        return it == keys->end() ? std::string() : it->second;
    };
    // Hidden is the standard way to delete an entry; GNOME's own switch turns one off.
    if (value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false") return Status::notRegistered;
    const auto arguments = DesktopFile::execArguments(value("Exec"));
    if (!arguments) return Status::notRegistered;
    const auto program = programOf(*arguments);
    if (!program || !namesThisProgram(*program)) return Status::notRegistered;
    return Status::enabled;
}

void XdgAutostart::registerItem() {
    const auto path = file();
    if (!path) throw std::runtime_error("There is no folder for programs opened at login: HOME is not set");
    if (executable_.empty()) throw std::runtime_error("The location of this program is unknown");
    const fs::path folder = path->parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw failure("Could not create", folder, error.value());

    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Quillory\n"
                              "Exec=" + DesktopFile::execValue(execArguments()) + "\n"
                              "Icon=" + id_ + "\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n";

    // Written beside the entry and renamed over it, so a half-written entry never counts.
    std::string temporary = (folder / ("." + id_ + ".desktop-XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) throw failure("Could not write", *path, errno);
    try {
        writeAll(fd, entry);
        if (fchmod(fd, 0644) != 0 || fsync(fd) != 0) throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error& e) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw failure("Could not write", *path, e.code().value());
    }
    if (::close(fd) != 0 || std::rename(temporary.c_str(), path->c_str()) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        throw failure("Could not write", *path, saved);
    }
}

void XdgAutostart::unregisterItem() {
    const auto path = file();
    if (!path) return;
    if (::unlink(path->c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
        throw failure("Could not remove", *path, errno);
}

}  // namespace quillory
