#include "core/store/library_folder.h"

#include "core/store/store_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

namespace quillory {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwFileError(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

const std::string refusal =
    " Quillory keeps its history only in real folders that belong to you, so it leaves this one as it is.";

// What mkostemp appends to a temporary file's name: six letters or digits take its place.
constexpr std::string_view temporarySuffix = ".tmp-XXXXXX";

std::string temporaryNameFor(const std::string& name) {
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string temporary = name + std::string(temporarySuffix.substr(0, temporarySuffix.find('X')));
    for (int i = 0; i < 6; ++i) temporary += letters[pick(random)];
    return temporary;
}

void writeAll(int fd, std::span<const std::uint8_t> bytes, const fs::path& path) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwFileError("Could not write the file", path, errno);
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

namespace LibraryFolder {

void createPrivateFolder(const fs::path& folder) {
    fs::path current;
    for (const auto& part : folder) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0) {
            fs::permissions(current, fs::perms::owner_all, fs::perm_options::replace);  // past the umask
            continue;
        }
        const int error = errno;
        std::error_code ignored;
        if (error == EEXIST && fs::is_directory(current, ignored)) continue;
        throw fs::filesystem_error("Could not create the folder", current,
                                   std::error_code(error == EEXIST ? ENOTDIR : error, std::generic_category()));
    }
}

UniqueFd open(int parent, const std::string& name, const fs::path& shown, bool create) {
    if (create && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
        throwFileError("Could not create the folder", shown, errno);
    }
    UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        const int error = errno;
        if (const auto entry = status(parent, name); entry && S_ISLNK(entry->st_mode)) {
            throw StoreError(shown.string() + " is a link, not a real folder." + refusal);
        }
        throwFileError(create ? "Could not create the folder" : "Could not open the folder", shown, error);
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) throwFileError("Could not open the folder", shown, errno);
    if (info.st_uid != ::geteuid()) throw StoreError(shown.string() + " belongs to another user." + refusal);
    // Open to others, the folder would let another user plant a link or read the history.
    // A change that fails (a read-only disk) leaves it as it is; nothing can be written then.
    if ((info.st_mode & 07777) != 0700) ::fchmod(folder.get(), 0700);
    return folder;
}

UniqueFd openIfPresent(int parent, const std::string& name, const fs::path& shown) {
    try {
        return open(parent, name, shown, false);
    } catch (const fs::filesystem_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) return {};
        throw;
    }
}

std::optional<struct stat> status(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info;
}

std::vector<std::string> regularFiles(int folder, const fs::path& shown) {
    // The listing gets a descriptor of its own: closedir closes it.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) throwFileError("Could not list the folder", shown, errno);
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        const int error = errno;
        ::close(listed);
        throwFileError("Could not list the folder", shown, error);
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(entries);
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            const auto info = status(folder, name);
            regular = info && S_ISREG(info->st_mode);
        }
        if (regular) names.push_back(name);
    }
    const int error = errno;
    ::closedir(entries);
    if (error != 0) throwFileError("Could not list the folder", shown, error);
    return names;
}

bool remove(int folder, const std::string& name, const fs::path& shown) {
    if (::unlinkat(folder, name.c_str(), 0) == 0) return true;
    if (errno == ENOENT) return false;
    throwFileError("Could not remove the file", shown / name, errno);
}

void writeAtomically(int folder, const std::string& name, std::span<const std::uint8_t> bytes, const fs::path& shown,
                     const std::function<void()>& beforeRename) {
    std::string temporary;
    UniqueFd file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = temporaryNameFor(name);
        file = UniqueFd(
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file && errno != EEXIST) break;
    }
    if (!file) throwFileError("Could not create the file", shown / temporary, errno);
    try {
        if (::fchmod(file.get(), 0600) != 0) throwFileError("Could not protect the file", shown / temporary, errno);
        writeAll(file.get(), bytes, shown / temporary);
        if (::fsync(file.get()) != 0) throwFileError("Could not flush the file", shown / temporary, errno);
        if (const int error = file.close()) throwFileError("Could not close the file", shown / temporary, error);
        if (beforeRename) beforeRename();
        if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
            throwFileError("Could not move the file", shown / name, errno);
        }
    } catch (...) {
        ::unlinkat(folder, temporary.c_str(), 0);
        throw;
    }
    if (::fsync(folder) != 0) throwFileError("Could not flush the folder", shown, errno);
}

bool isTemporaryName(std::string_view name) {
    if (name.size() <= temporarySuffix.size()) return false;
    const std::string_view suffix = name.substr(name.size() - temporarySuffix.size());
    const std::string_view stem = temporarySuffix.substr(0, temporarySuffix.find('X'));
    if (!suffix.starts_with(stem)) return false;
    return std::all_of(suffix.begin() + static_cast<std::ptrdiff_t>(stem.size()), suffix.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

UniqueFd openRegular(int folder, const std::string& name) {
    UniqueFd file(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return file;
}

}  // namespace LibraryFolder

namespace {

// A note is one short line; anything longer is no note of ours.
constexpr std::size_t longestNote = 4096;

fs::path libraryPath(const fs::path& root) {
    return root.has_filename() || !root.has_parent_path() ? root : root.parent_path();
}

// 0, or EWOULDBLOCK while another holds it, or the error. Someone only looking (heldBy) holds
// it for an instant: with `waitOutLookers` that is waited out; a holder that records is not.
int lockFile(int fd, int operation, bool waitOutLookers) {
    for (int tries = 0;; ++tries) {
        if (::flock(fd, operation | LOCK_NB) == 0) return 0;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK || !waitOutLookers || tries >= 20) return error;
        ::usleep(10'000);
    }
}

}  // namespace

std::optional<RecorderLock> RecorderLock::take(const fs::path& root, const std::string& note) {
    const fs::path library = libraryPath(root);
    if (library.has_parent_path() && library.parent_path() != library) {
        LibraryFolder::createPrivateFolder(library.parent_path());
    }
    const UniqueFd folder = LibraryFolder::open(AT_FDCWD, library.string(), library, true);
    const fs::path shown = library / fileName;
    // Close-on-exec: a Quillory started from this one (a reopen) must not inherit it.
    UniqueFd file(::openat(folder.get(), fileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!file) {
        const int error = errno;
        if (error == ELOOP) throw StoreError(shown.string() + " is a link, not a real file." + refusal);
        throwFileError("Could not open the file", shown, error);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throwFileError("Could not open the file", shown, errno);
    if (!S_ISREG(info.st_mode)) throwFileError("Could not open the file", shown, EINVAL);
    if ((info.st_mode & 07777) != 0600) ::fchmod(file.get(), 0600);
    if (const int error = lockFile(file.get(), LOCK_EX, true)) {
        if (error == EWOULDBLOCK) return std::nullopt;
        throwFileError("Could not lock the file", shown, error);
    }
    // The note is for later starts only: a write that fails leaves the lock as good.
    RecorderLock lock(std::move(file), note.substr(0, longestNote));
    lock.leaveNote();
    return lock;
}

bool RecorderLock::leaveNote() {
    if (noteLeft_) return true;
    if (::ftruncate(file_.get(), 0) != 0) return false;
    const ssize_t written = note_.empty() ? 0 : ::pwrite(file_.get(), note_.data(), note_.size(), 0);
    noteLeft_ = written == static_cast<ssize_t>(note_.size());
    if (!noteLeft_) {
        // Half a note is no note: a later start must not try to reach a socket of half a name.
        [[maybe_unused]] const int emptied = ::ftruncate(file_.get(), 0);
    }
    return noteLeft_;
}

std::optional<std::string> RecorderLock::heldBy(const fs::path& root) {
    const fs::path library = libraryPath(root);
    const UniqueFd folder(::open(library.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return std::nullopt;
    const UniqueFd file(::openat(folder.get(), fileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // A shared lock taken means no recorder holds it; let go at once.
    if (lockFile(file.get(), LOCK_SH, false) != EWOULDBLOCK) return std::nullopt;
    std::string note(longestNote, '\0');
    const ssize_t read = ::pread(file.get(), note.data(), note.size(), 0);
    note.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    return note;
}

}  // namespace quillory
