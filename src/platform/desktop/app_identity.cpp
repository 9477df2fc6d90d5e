#include "platform/desktop/app_identity.h"

#include "core/text/unicode.h"

#include <algorithm>

namespace quillory {

ScreenApp AppIdentity::identify(const WindowHints& hints, const DesktopEntries& entries) {
    std::string named[2] = {hints.gtkApplicationId, hints.kdeDesktopFile};
    if (named[1].ends_with(".desktop")) named[1].resize(named[1].size() - 8);
    const std::string fallbackName = !hints.windowClass.empty() ? hints.windowClass : hints.instance;

    const DesktopEntry* entry = nullptr;
    for (const std::string& n : named)
        if (!entry && !n.empty()) entry = entries.find(n);
    for (const std::string* wmClass : {&hints.windowClass, &hints.instance})
        if (!entry && !wmClass->empty()) entry = entries.byStartupWmClass(*wmClass);
    for (const std::string* wmClass : {&hints.windowClass, &hints.instance})
        if (!entry && !wmClass->empty()) entry = entries.find(*wmClass);

    ScreenApp app;
    // An exclusion may hold any of these: the id alone would miss a window that names its
    // application otherwise than the entry or the first name found.
    for (const std::string& n : {named[0], named[1], hints.instance, hints.windowClass})
        if (!n.empty() && std::find(app.names.begin(), app.names.end(), n) == app.names.end()) app.names.push_back(n);
    if (entry) {
        app.id = entry->id;
        app.entryNames = entryNames(*entry);
        app.name = !entry->name.empty() ? entry->name : fallbackName;
        return app;
    }
    // Without an entry the names still agree between windows once the case is gone: GTK's
    // class is its application id with a capital first letter.
    for (const std::string& n : {named[0], named[1], hints.windowClass, hints.instance}) {
        if (n.empty()) continue;
        app.id = text::lowercased(n);
        app.name = !fallbackName.empty() ? fallbackName : n;
        break;
    }
    return app;
}

std::vector<std::string> AppIdentity::entryNames(const DesktopEntry& entry) {
    std::vector<std::string> names;
    for (const std::string* n : {&entry.startupWmClass, &entry.program})
        if (!n->empty()) names.push_back(*n);
    return names;
}

AppIdentities::AppIdentities() : catalogue_(std::make_shared<DesktopCatalogue>()) {}

AppIdentities::AppIdentities(std::shared_ptr<DesktopCatalogue> catalogue) : catalogue_(std::move(catalogue)) {}

AppIdentities::AppIdentities(std::vector<std::filesystem::path> folders, std::vector<std::string> languages,
                             std::chrono::milliseconds recheckEvery)
    : catalogue_(std::make_shared<DesktopCatalogue>(std::move(folders), std::move(languages), recheckEvery)) {}

ScreenApp AppIdentities::identify(const WindowHints& hints) {
    return AppIdentity::identify(hints, *catalogue_->entries());
}

}  // namespace quillory
