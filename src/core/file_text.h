// Reading a file that another program owns (a process's files under /proc, a desktop entry).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillory {

// The whole of `path`; none when it cannot be opened or a read fails. A read fails when the
// file's owner changes it underneath (a process under /proc that ended after the file was
// opened): that is no answer, never an error, and never half a file.
std::optional<std::string> fileText(const std::filesystem::path& path);

}  // namespace quillory
