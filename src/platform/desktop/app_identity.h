// Who owns a window: the desktop-file id and the desktop entry's name, found from what the
// window says about itself.
#pragma once

#include "core/capture/screen_source.h"
#include "platform/desktop/desktop_entries.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillory {

// What a window says about its application.
struct WindowHints {
    std::string gtkApplicationId;  // _GTK_APPLICATION_ID
    std::string kdeDesktopFile;    // _KDE_NET_WM_DESKTOP_FILE
    std::string instance;          // WM_CLASS, first part
    std::string windowClass;       // WM_CLASS, second part
};

namespace AppIdentity {

// The application id and name for a window. Every window of an application gets the same
// id, whichever of its names it carries (a GTK main window names its application id, its
// dialogs only the class): the first desktop entry that the application id, the desktop
// file, a StartupWMClass or an entry id matches, letter case aside; else the first name the
// window gives, lower-cased. The name is the entry's Name, else the class. `names` holds
// every name the window gave, as it gave it.
ScreenApp identify(const WindowHints& hints, const DesktopEntries& entries);

// The other names an entry's application goes by, for ScreenApp::entryNames: the window class
// it names and its program.
std::vector<std::string> entryNames(const DesktopEntry& entry);

}  // namespace AppIdentity

// Identifies windows against a catalogue of desktop entries that follows the folders.
// Threads: any thread.
class AppIdentities {
public:
    AppIdentities();  // the standard folders and languages
    explicit AppIdentities(std::shared_ptr<DesktopCatalogue> catalogue);
    AppIdentities(std::vector<std::filesystem::path> folders, std::vector<std::string> languages,
                  std::chrono::milliseconds recheckEvery = std::chrono::seconds(2));

    ScreenApp identify(const WindowHints& hints);

private:
    std::shared_ptr<DesktopCatalogue> catalogue_;
};

}  // namespace quillory
