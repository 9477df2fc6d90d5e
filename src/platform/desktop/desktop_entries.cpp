#include "platform/desktop/desktop_entries.h"

#include "core/text/unicode.h"
#include "platform/xdg/desktop_file.h"
#include "platform/xdg/xdg_autostart.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

namespace quillory {

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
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

// The entry for `key` in one of the two maps: exact, else the first of the same folded key.
const std::string* lookUp(const std::map<std::string, std::string>* exact,
                          const std::multimap<std::string, std::string>& folded, const std::string& key) {
    if (exact) {
        if (auto found = exact->find(key); found != exact->end()) return &found->second;
    }
    if (auto found = folded.find(text::lowercased(key)); found != folded.end()) return &found->second;
    return nullptr;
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
    const auto keys = DesktopFile::readMainGroup(file);
    if (!keys) return std::nullopt;
    auto value = [&](const std::string& key) {
        auto found = keys->find(key);
        return found == keys->end() ? std::string() : found->second;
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
    entry.icon = text::validUtf8(value("Icon"));
    entry.startupWmClass = value("StartupWMClass");
    entry.noDisplay = value("NoDisplay") == "true";
    if (const auto arguments = DesktopFile::execArguments(value("Exec"))) {
        if (const auto program = XdgAutostart::programOf(*arguments)) {
            entry.program = text::validUtf8(fs::path(*program).filename().string());
        }
    }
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
            const auto id = DesktopFile::idUnder(file, folder);
            if (!id || !seen.emplace(*id, true).second) continue;
            if (auto entry = read(file, *id, languages)) entries.byId_.emplace(*id, std::move(*entry));
        }
    }
    std::map<std::string, int> runs;  // entries by the folded name of their program
    for (const auto& [id, entry] : entries.byId_) {
        if (!entry.program.empty()) ++runs[text::lowercased(entry.program)];
    }
    for (auto& [id, entry] : entries.byId_) {
        if (entry.program.empty()) continue;
        const std::string folded = text::lowercased(entry.program);
        if (runs[folded] > 1) {
            entry.program.clear();
        } else {
            entries.idByFoldedProgram_.emplace(folded, id);
        }
    }
    for (const auto& [id, entry] : entries.byId_) {
        entries.idByFoldedId_.emplace(text::lowercased(id), id);
        if (entry.startupWmClass.empty()) continue;
        entries.idByWmClass_.emplace(entry.startupWmClass, id);
        entries.idByFoldedWmClass_.emplace(text::lowercased(entry.startupWmClass), id);
    }
    return entries;
}

const DesktopEntry* DesktopEntries::find(const std::string& id) const {
    if (auto found = byId_.find(id); found != byId_.end()) return &found->second;
    const std::string* folded = lookUp(nullptr, idByFoldedId_, id);
    return folded ? &byId_.at(*folded) : nullptr;
}

const DesktopEntry* DesktopEntries::byStartupWmClass(const std::string& windowClass) const {
    const std::string* id = lookUp(&idByWmClass_, idByFoldedWmClass_, windowClass);
    return id ? &byId_.at(*id) : nullptr;
}

const DesktopEntry* DesktopEntries::named(const std::string& id) const {
    if (const DesktopEntry* entry = find(id)) return entry;
    if (const DesktopEntry* entry = byStartupWmClass(id)) return entry;
    const auto found = idByFoldedProgram_.find(text::lowercased(id));
    return found != idByFoldedProgram_.end() ? &byId_.at(found->second) : nullptr;
}

std::vector<DesktopEntry> DesktopEntries::all() const {
    std::vector<DesktopEntry> list;
    list.reserve(byId_.size());
    for (const auto& [id, entry] : byId_) list.push_back(entry);
    return list;
}

DesktopCatalogue::DesktopCatalogue()
    : DesktopCatalogue(DesktopEntries::standardFolders(), DesktopEntries::standardLanguages()) {}

DesktopCatalogue::DesktopCatalogue(std::vector<fs::path> folders, std::vector<std::string> languages,
                                   std::chrono::milliseconds recheckEvery)
    : folders_(std::move(folders)), languages_(std::move(languages)), recheckEvery_(recheckEvery) {}

std::shared_ptr<const DesktopEntries> DesktopCatalogue::entries() {
    std::lock_guard lock(mutex_);
    // Looking at the folders costs a few system calls: not at every question.
    const auto now = std::chrono::steady_clock::now();
    if (entries_ && now - checked_ < recheckEvery_) return entries_;
    checked_ = now;
    auto stamps = stampsOf(folders_);
    if (entries_ && stamps == stamps_) return entries_;
    entries_ = std::make_shared<const DesktopEntries>(DesktopEntries::scan(folders_, languages_));
    stamps_ = std::move(stamps);
    return entries_;
}

}  // namespace quillory
