// The installed applications as the desktop's menus see them: the desktop entries of the
// applications folders, with the id that names an application everywhere in Quillory (the
// screen layer's application ids, exclusions, application icons, the application picker).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct DesktopEntry {
    std::string id;    // path under its applications folder, '/' as '-', no ".desktop"
    std::string name;  // Name in the owner's language where the entry has it
    std::string icon;  // Icon: a name in the icon theme, or an absolute file path; may be empty
    std::string startupWmClass;
    bool noDisplay = false;  // NoDisplay: an application that menus do not offer
    // The file name of the program Exec runs, when no other entry runs one of that name (an
    // env or flatpak that several run names none of them); may be empty.
    std::string program = {};

    bool operator==(const DesktopEntry&) const = default;
};

// The applications folders' entries at one moment: an earlier folder hides a later entry of
// the same id, and hidden (deleted) entries do not count. An immutable value: any thread.
class DesktopEntries {
public:
    // `$XDG_DATA_HOME/applications`, then each of `$XDG_DATA_DIRS` (with their defaults).
    static std::vector<std::filesystem::path> standardFolders();
    // The language tags to try for localised keys, from LC_ALL, LC_MESSAGES, LANG.
    static std::vector<std::string> standardLanguages();

    static DesktopEntries scan(const std::vector<std::filesystem::path>& folders,
                               const std::vector<std::string>& languages);

    // Reads one file; none when it is not an application entry or is hidden.
    static std::optional<DesktopEntry> read(const std::filesystem::path& file, const std::string& id,
                                            const std::vector<std::string>& languages);

    // The entry of this id; ids that differ only in case count as the same (an exact match
    // wins).
    const DesktopEntry* find(const std::string& id) const;
    // The entry whose StartupWMClass is this window class, compared the same way.
    const DesktopEntry* byStartupWmClass(const std::string& windowClass) const;
    // The entry an exclusion's id stands for: the entry of that id, else the one whose
    // windows give it as their class (StartupWMClass), else the one whose program it is,
    // letter case aside in each.
    const DesktopEntry* named(const std::string& id) const;
    // Every entry, by id.
    std::vector<DesktopEntry> all() const;

private:
    std::map<std::string, DesktopEntry> byId_;
    std::multimap<std::string, std::string> idByFoldedId_;
    std::map<std::string, std::string> idByWmClass_;
    std::multimap<std::string, std::string> idByFoldedWmClass_;
    std::map<std::string, std::string> idByFoldedProgram_;
};

// The entries, read once and read again when an applications folder changes.
// Threads: any thread. entries() reads the folders on the calling thread at most once per
// `recheckEvery` (a few milliseconds when something changed).
class DesktopCatalogue {
public:
    DesktopCatalogue();  // the standard folders and languages
    DesktopCatalogue(std::vector<std::filesystem::path> folders, std::vector<std::string> languages,
                     std::chrono::milliseconds recheckEvery = std::chrono::seconds(2));

    std::shared_ptr<const DesktopEntries> entries();

private:
    std::mutex mutex_;
    std::vector<std::filesystem::path> folders_;
    std::vector<std::string> languages_;
    std::vector<std::filesystem::file_time_type> stamps_;
    std::chrono::milliseconds recheckEvery_{2000};
    std::chrono::steady_clock::time_point checked_{};
    std::shared_ptr<const DesktopEntries> entries_;
};

}  // namespace quillory
