// File work inside a library folder, below directory descriptors: no name inside the library
// is resolved through a link, so a link planted in place of a folder or file cannot send a
// removal, a change of mode or a write to a file outside it, and a FIFO never holds an open.
#pragma once

#include "core/store/image_vault.h"
#include "core/unique_fd.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

namespace LibraryFolder {

// Creates `folder` and any missing parents with permissions 0700; an existing folder is kept
// as it is. Throws std::filesystem::filesystem_error.
void createPrivateFolder(const std::filesystem::path& folder);

// Opens the folder `name` below the folder `parent` (AT_FDCWD with a whole path for the
// library itself), first making it with mode 0700 when `create` is set and it is missing. A
// folder of the owner is made owner-only (0700). `shown` is the path messages name.
// Throws StoreError when the entry is a link or a folder of another user (a sentence for the
// owner), std::filesystem::filesystem_error when it is missing (without `create`), is no
// folder, or cannot be made or opened.
UniqueFd open(int parent, const std::string& name, const std::filesystem::path& shown, bool create);

// As open without `create`, except that a missing folder gives no descriptor: it holds
// nothing. A link or a folder of another user in its place is refused all the same.
UniqueFd openIfPresent(int parent, const std::string& name, const std::filesystem::path& shown);

// The entry's own status, a link not followed; none when it cannot be looked at.
std::optional<struct stat> status(int folder, const std::string& name);

// The names of the regular files directly in the folder, in the order it lists them.
// Throws std::filesystem::filesystem_error.
std::vector<std::string> regularFiles(int folder, const std::filesystem::path& shown);

// Removes the entry itself (a link is removed, never what it points at); false when there is
// none. Throws std::filesystem::filesystem_error.
bool remove(int folder, const std::string& name, const std::filesystem::path& shown);

// Writes the bytes to `name` so that the whole file or none is found under it, also after a
// power cut: a temporary file beside it (0600) written, flushed and renamed over it, then the
// folder flushed. `beforeRename` runs once the temporary file is complete.
// Throws std::filesystem::filesystem_error.
void writeAtomically(int folder, const std::string& name, std::span<const std::uint8_t> bytes,
                     const std::filesystem::path& shown, const std::function<void()>& beforeRename = {});

// Whether a name is that of a temporary file writeAtomically leaves when it is interrupted.
bool isTemporaryName(std::string_view name);

// Opens a regular file of the folder for reading, without following a link and without
// waiting on a FIFO; none when the entry is anything else or cannot be opened.
UniqueFd openRegular(int folder, const std::string& name);

}  // namespace LibraryFolder

// The one process that writes a library holds its recorder lock for as long as it runs: an
// flock() on "recorder.lock" (0600) in the library folder, which the kernel lets go with the
// process however it ends. The library itself keeps a second recorder out, whatever runtime
// folder or release each was started with; processes that only read it (quillory-mcp) never
// take it. The holder leaves a note in the file (where it can be reached) for later starts.
class RecorderLock {
public:
    static constexpr const char* fileName = "recorder.lock";

    // Takes the lock of the library at `root`, making the folder as the store does (0700 with
    // its parents, never through a link), and writes `note` into the file. None while another
    // process holds it. Throws StoreError (a link or a folder of another user in its place,
    // with a sentence for the owner) or std::filesystem::filesystem_error.
    static std::optional<RecorderLock> take(const std::filesystem::path& root, const std::string& note);
    // While another process holds the lock, the note it left (empty when none); else none.
    // Never makes or changes anything.
    static std::optional<std::string> heldBy(const std::filesystem::path& root);

    // Writes the note again where it could not be written before (a full disk): true once the
    // file holds it.
    bool leaveNote();

private:
    RecorderLock(UniqueFd file, std::string note) : file_(std::move(file)), note_(std::move(note)) {}

    UniqueFd file_;
    std::string note_;
    bool noteLeft_ = false;
};

}  // namespace quillory
