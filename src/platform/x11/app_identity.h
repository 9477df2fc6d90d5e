// Who owns a window: the desktop-file id and the desktop entry's name, found from what the
// window says about itself.
#pragma once

#include "core/capture/screen_source.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillory::x11 {

// What a window says about its application.
struct WindowHints {
    std::string gtkApplicationId;  // _GTK_APPLICATION_ID
    std::string kdeDesktopFile;    // _KDE_NET_WM_DESKTOP_FILE
    std::string instance;          // WM_CLASS, first part
    std::string windowClass;       // WM_CLASS, second part
};

struct DesktopEntry {
    std::string id;    // file name relative to an applications folder, '/' as '-', no ".desktop"
    std::string name;  // Name in the owner's language where the entry has it
    std::string startupWmClass;
};

// The applications folders' desktop entries, as a session menu would see them: an earlier
// folder hides a later entry of the same id, and hidden (deleted) entries do not count.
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

    const DesktopEntry* byId(const std::string& id) const;
    const DesktopEntry* byStartupWmClass(const std::string& windowClass) const;

private:
    std::map<std::string, DesktopEntry> byId_;
    std::map<std::string, std::string> idByWmClass_;
};

// The application id and name for a window: the desktop-file id the window names, else the
// entry whose StartupWMClass matches the window class (or instance), else the class
// lower-cased; the name is the entry's Name, else the class.
ScreenApp identify(const WindowHints& hints, const DesktopEntries& entries);

// Desktop entries read once and read again when an applications folder changes.
class AppIdentities {
public:
    AppIdentities();  // the standard folders and languages
    AppIdentities(std::vector<std::filesystem::path> folders, std::vector<std::string> languages,
                  std::chrono::milliseconds recheckEvery = std::chrono::seconds(2));

    ScreenApp identify(const WindowHints& hints);

private:
    void refreshIfChanged();

    std::mutex mutex_;
    std::vector<std::filesystem::path> folders_;
    std::vector<std::string> languages_;
    std::vector<std::filesystem::file_time_type> stamps_;
    std::chrono::milliseconds recheckEvery_{2000};
    std::chrono::steady_clock::time_point checked_{};
    bool scanned_ = false;
    DesktopEntries entries_;
};

}  // namespace quillory::x11
