/*
 * Reads the main group of a desktop entry file into keys, and turns between an argument list and
 * an Exec value. execValue quotes each argument, doubles each percent sign and then escapes the
 * result; readMainGroup undoes the escaping and execArguments undoes the quoting and percents.
 * applicationId names an Application entry after its path under the first of the given folders
 * that holds it.
 */
#include "platform/xdg/desktop_file.h"

#include "core/file_text.h"

#include <algorithm>

namespace quillory::DesktopFile {

namespace {

// Trims only spaces, tabs and carriage returns; an all-blank line becomes empty.
std::string trimmedAscii(std::string_view s) {
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const auto end = s.find_last_not_of(" \t\r");
    return std::string(s.substr(begin, end - begin + 1));
}

// Characters that an unquoted argument may not hold.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that a backslash escapes inside a quoted argument.
constexpr std::string_view escapedInQuotes = "\"`$\\";

// An empty argument is quoted so that it survives as "" rather than vanishing. Example: a b
// becomes "a b", and $HOME becomes "\$HOME".
std::string quotedArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(reserved) == std::string::npos) return argument;
    std::string out = "\"";
    for (char c : argument) {
        if (escapedInQuotes.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out + '"';
}

// Spaces are left as they are, though unescapeValue also reads \s as a space.
std::string escapedValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

// An unknown escape keeps its backslash, and so does a backslash that ends the value. Example:
// a\sb gives "a b", and \q stays \q.
std::string unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: out += '\\'; out += value[i];
        }
    }
    return out;
}

// None only when the file cannot be read. Keys come from the first [Desktop Entry] group, and
// reading stops at the next header. A repeated key keeps its first value, because emplace does not
// overwrite. A line without '=' is skipped.
std::optional<Keys> readMainGroup(const std::filesystem::path& file) {
    const std::optional<std::string> contents = fileText(file);
    if (!contents) return std::nullopt;
    Keys keys;
    bool inMainGroup = false;
    for (std::size_t start = 0; start < contents->size();) {
        // On a last line with no newline, find gives npos, so end is the size and start moves past
        // it, which ends the loop.
        const std::size_t end = std::min(contents->find('\n', start), contents->size());
        const std::string text = trimmedAscii(std::string_view(*contents).substr(start, end - start));
        start = end + 1;
        if (text.empty() || text[0] == '#') continue;
        if (text[0] == '[') {
            if (inMainGroup) break;
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        keys.emplace(trimmedAscii(std::string_view(text).substr(0, equals)),
                     unescapeValue(trimmedAscii(std::string_view(text).substr(equals + 1))));
    }
    return keys;
}

// The order is needed: percents are doubled after quoting, so "50%" becomes "50%%" in the line,
// and escaping comes last.
std::string execValue(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += quotedArgument(argument);
    }
    std::string percents;
    for (char c : line) {
        percents += c;
        if (c == '%') percents += '%';
    }
    return escapedValue(percents);
}

// None when a quote is left open. A quote toggles mid-argument, so a"b c"d gives the single
// argument "ab cd". Field codes other than %% are dropped, so app %f gives {"app"}, while "" x
// gives {"", "x"}. A percent sign at the very end is kept as it is.
std::optional<std::vector<std::string>> execArguments(std::string_view value) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    while (i < value.size()) {
        if (isSpace(value[i])) {
            ++i;
            continue;
        }
        std::string argument;
        bool quoted = false;  // an argument that was quoted stays even when it ends up empty
        bool inQuotes = false;
        for (; i < value.size() && (inQuotes || !isSpace(value[i])); ++i) {
            const char c = value[i];
            if (c == '"') {
                inQuotes = !inQuotes;
                quoted = true;
            } else if (inQuotes && c == '\\' && i + 1 < value.size() &&
                       escapedInQuotes.find(value[i + 1]) != std::string_view::npos) {
                argument += value[++i];
            } else if (c == '%' && i + 1 < value.size()) {
                // %% is a percent sign; any other field code stands for files or names that
                // a start at login does not give.
                if (value[++i] == '%') argument += '%';
            } else {
                argument += c;
            }
        }
        if (inQuotes) return std::nullopt;
        if (quoted || !argument.empty()) arguments.push_back(std::move(argument));
    }
    return arguments;
}

// Example: under /usr/share/applications, the file kde/foo.desktop gives the id kde-foo. A file
// outside the folder starts with "..", and the folder itself gives ".": neither has an id.
std::optional<std::string> idUnder(const std::filesystem::path& file, const std::filesystem::path& folder) {
    constexpr std::string_view suffix = ".desktop";
    // Lexically: resolving links would name an exported entry after the file it leads to.
    const std::filesystem::path relative = file.lexically_normal().lexically_relative(folder.lexically_normal());
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") return std::nullopt;
    std::string id = relative.generic_string();
    if (!id.ends_with(suffix)) return std::nullopt;
    id.resize(id.size() - suffix.size());
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

// Only a .desktop file with Type=Application has an id. The first folder that holds the file names
// it; when none does, the id is the file name without its suffix.
std::optional<std::string> applicationId(const std::filesystem::path& file,
                                         const std::vector<std::filesystem::path>& folders) {
    constexpr std::string_view suffix = ".desktop";
    const std::filesystem::path entry = file.lexically_normal();
    if (!entry.filename().string().ends_with(suffix)) return std::nullopt;
    const auto keys = readMainGroup(entry);
    if (!keys || !keys->contains("Type") || keys->at("Type") != "Application") return std::nullopt;
    for (const auto& folder : folders)
        if (auto id = idUnder(entry, folder)) return id;
    std::string id = entry.filename().string();
    id.resize(id.size() - suffix.size());
    return id;
}

}  // namespace quillory::DesktopFile
