// The folders of demo libraries: one fresh folder per demo process, named after its process id,
// in the temporary folder (the runtime folder is a small memory-backed one that the session's
// services need room in), and the removal of the folders of demo processes that ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace quillory::DemoLibraries {

// The temporary folder ($TMPDIR, else /tmp). It is shared with other users: each library
// folder is made owner-only, and only real folders of this user are ever taken or removed.
std::filesystem::path parentFolder();

// parent/QuilloryDemo-<pid>.
std::filesystem::path folderFor(pid_t pid, const std::filesystem::path& parent = parentFolder());

// Makes the folder (0700) and fails when something else holds its name: a link, a file, or a
// folder of another user. A real folder of this user left by an ended process of the same id
// is removed first. Throws std::filesystem::filesystem_error.
void create(const std::filesystem::path& folder);

// Removes the entries of `parent` named QuilloryDemo-<pid> or BrenokDemo-<pid>, other than
// `own`, that are real folders (not links) of this user whose process no longer exists (a
// signal-0 probe fails with "no such process"). Failures are ignored. Returns what it removed.
std::vector<std::filesystem::path> tidy(const std::filesystem::path& parent, const std::filesystem::path& own);

}  // namespace quillory::DemoLibraries
