#include "platform/x11/app_identity.h"

#include "core/text/unicode.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace quillory::x11 {

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string trimmedAscii(std::string_view s) {
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const auto end = s.find_last_not_of(" \t\r");
    return std::string(s.substr(begin, end - begin + 1));
}

// Values may carry \s, \n, \t, \r and \\ escapes.
std::string unescaped(std::string_view value) {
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

std::vector<fs::file_time_type> stampsOf(const std::vector<fs::path>& folders) {
    std::vector<fs::file_time_type> stamps;
    for (const auto& folder : folders) {
        std::error_code error;
        stamps.push_back(fs::last_write_time(folder, error));
        if (error) stamps.back() = fs::file_time_type::min();
    }
    return stamps;
}

}  // namespace

std::vector<fs::path> DesktopEntries::standardFolders() {
    std::vector<fs::path> folders;
    std::string dataHome = environment("XDG_DATA_HOME");
    if (dataHome.empty() && !environment("HOME").empty()) dataHome = environment("HOME") + "/.local/share";
    if (!dataHome.empty()) folders.push_back(fs::path(dataHome) / "applications");
    std::string dataDirs = environment("XDG_DATA_DIRS");
    if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
    std::stringstream list(dataDirs);
    for (std::string dir; std::getline(list, dir, ':');)
        if (!dir.empty()) folders.push_back(fs::path(dir) / "applications");
    return folders;
}

std::vector<std::string> DesktopEntries::standardLanguages() {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment(name);
        if (!locale.empty()) break;
    }
    // ll_CC.ENCODING@MODIFIER: the encoding plays no part in matching.
    std::string modifier;
    if (auto at = locale.find('@'); at != std::string::npos) {
        modifier = locale.substr(at);
        locale.erase(at);
    }
    if (auto dot = locale.find('.'); dot != std::string::npos) locale.erase(dot);
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::string language = locale.substr(0, locale.find('_'));
    std::vector<std::string> tags;
    if (!modifier.empty()) tags.push_back(locale + modifier);
    if (locale != language) tags.push_back(locale);
    if (!modifier.empty()) tags.push_back(language + modifier);
    tags.push_back(language);
    return tags;
}

std::optional<DesktopEntry> DesktopEntries::read(const fs::path& file, const std::string& id,
                                                 const std::vector<std::string>& languages) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::map<std::string, std::string> keys;
    bool inMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        const std::string text = trimmedAscii(line);
        if (text.empty() || text[0] == '#') continue;
        if (text[0] == '[') {
            if (inMainGroup) break;  // only the first group describes the application
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        keys.emplace(trimmedAscii(std::string_view(text).substr(0, equals)),
                     unescaped(trimmedAscii(std::string_view(text).substr(equals + 1))));
    }
    auto value = [&](const std::string& key) {
        auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    };
    if (value("Type") != "Application" || value("Hidden") == "true") return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    for (const auto& tag : languages) {
        entry.name = value("Name[" + tag + "]");
        if (!entry.name.empty()) break;
    }
    if (entry.name.empty()) entry.name = value("Name");
    entry.name = text::validUtf8(entry.name);
    entry.startupWmClass = value("StartupWMClass");
    return entry;
}

DesktopEntries DesktopEntries::scan(const std::vector<fs::path>& folders, const std::vector<std::string>& languages) {
    DesktopEntries entries;
    std::map<std::string, bool> seen;  // ids decided by an earlier folder, hidden ones included
    for (const auto& folder : folders) {
        std::error_code error;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        if (error) continue;
        for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (error) break;
            const fs::path& file = it->path();
            if (file.extension() != ".desktop" || !it->is_regular_file(error)) continue;
            std::string id = fs::relative(file, folder, error).replace_extension().generic_string();
            if (error) continue;
            for (char& c : id)
                if (c == '/') c = '-';
            if (!seen.emplace(id, true).second) continue;
            if (auto entry = read(file, id, languages)) entries.byId_.emplace(id, std::move(*entry));
        }
    }
    for (const auto& [id, entry] : entries.byId_)
        if (!entry.startupWmClass.empty()) entries.idByWmClass_.emplace(entry.startupWmClass, id);
    return entries;
}

const DesktopEntry* DesktopEntries::byId(const std::string& id) const {
    auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &found->second;
}

const DesktopEntry* DesktopEntries::byStartupWmClass(const std::string& windowClass) const {
    auto found = idByWmClass_.find(windowClass);
    return found == idByWmClass_.end() ? nullptr : byId(found->second);
}

ScreenApp identify(const WindowHints& hints, const DesktopEntries& entries) {
    ScreenApp app;
    const std::string fallbackName = !hints.windowClass.empty() ? hints.windowClass : hints.instance;
    auto fromEntry = [&](const DesktopEntry& entry) {
        app.id = entry.id;
        app.name = !entry.name.empty() ? entry.name : fallbackName;
    };

    for (std::string named : {hints.gtkApplicationId, hints.kdeDesktopFile}) {
        if (named.ends_with(".desktop")) named.resize(named.size() - 8);
        if (named.empty()) continue;
        if (const auto* entry = entries.byId(named)) {
            fromEntry(*entry);
        } else {
            app.id = named;
            app.name = !fallbackName.empty() ? fallbackName : named;
        }
        return app;
    }
    for (const std::string& wmClass : {hints.windowClass, hints.instance}) {
        if (wmClass.empty()) continue;
        if (const auto* entry = entries.byStartupWmClass(wmClass)) {
            fromEntry(*entry);
            return app;
        }
    }
    if (fallbackName.empty()) return app;
    app.id = text::lowercased(fallbackName);
    if (const auto* entry = entries.byId(app.id); entry && !entry->name.empty())
        app.name = entry->name;
    else
        app.name = fallbackName;
    return app;
}

AppIdentities::AppIdentities() : AppIdentities(DesktopEntries::standardFolders(), DesktopEntries::standardLanguages()) {}

AppIdentities::AppIdentities(std::vector<fs::path> folders, std::vector<std::string> languages,
                             std::chrono::milliseconds recheckEvery)
    : folders_(std::move(folders)), languages_(std::move(languages)), recheckEvery_(recheckEvery) {}

void AppIdentities::refreshIfChanged() {
    // Looking at the folders costs a few system calls per window: not at every question.
    const auto now = std::chrono::steady_clock::now();
    if (scanned_ && now - checked_ < recheckEvery_) return;
    checked_ = now;
    auto stamps = stampsOf(folders_);
    if (scanned_ && stamps == stamps_) return;
    entries_ = DesktopEntries::scan(folders_, languages_);
    stamps_ = std::move(stamps);
    scanned_ = true;
}

ScreenApp AppIdentities::identify(const WindowHints& hints) {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    return x11::identify(hints, entries_);
}

}  // namespace quillory::x11
