// Desktop entry files (the freedesktop.org Desktop Entry format): the keys of their
// [Desktop Entry] group, and the Exec key's quoting, both ways.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::DesktopFile {

using Keys = std::map<std::string, std::string>;

// A string value as stored: \s, \n, \t, \r and \\ undone. An unknown escape stays as written.
std::string unescapeValue(std::string_view value);

// The keys of the file's [Desktop Entry] group with their values unescaped (the first of a
// repeated key wins); none when the file cannot be read.
std::optional<Keys> readMainGroup(const std::filesystem::path& file);

// The text after "Exec=" that runs these arguments: each argument that holds a reserved
// character is double-quoted with ", `, $ and \ escaped, every % is doubled, and the line is
// escaped as a string value, so a launcher hands the program exactly these arguments.
std::string execValue(const std::vector<std::string>& arguments);

// The arguments of an Exec value (already unescaped as a string value), as a launcher opening
// no files would pass them: quotes removed, %% as %, field codes dropped. None when a quote
// is not closed.
std::optional<std::vector<std::string>> execArguments(std::string_view value);

// The desktop-file id of the entry `file` in the applications folder `folder`: its path
// below the folder as written (a link keeps its own name, wherever it leads), '/' as '-',
// without ".desktop". None when the file does not lie below the folder or does not end in
// ".desktop".
std::optional<std::string> idUnder(const std::filesystem::path& file, const std::filesystem::path& folder);

// The desktop-file id of an application entry: its path below the first of `folders` that
// holds it, with '/' as '-' and without ".desktop" ("org.gnome.Calculator",
// "kde-okular"), else its file name without ".desktop". None when the file is not a
// readable entry of Type=Application ending in ".desktop".
std::optional<std::string> applicationId(const std::filesystem::path& file,
                                         const std::vector<std::filesystem::path>& folders);

}  // namespace quillory::DesktopFile
