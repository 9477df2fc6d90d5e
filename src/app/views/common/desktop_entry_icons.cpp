#include "app/views/common/desktop_entry_icons.h"

#include "app/look/app_icon.h"
#include "platform/desktop/desktop_entries.h"

#include <memory>

namespace quillory::DesktopEntryIcons {

void install() {
    // Icons are looked up once per application for the run; the entries are read when the
    // first one is asked for.
    auto catalogue = std::make_shared<DesktopCatalogue>();
    AppIcons::setEntryIconLookup([catalogue](const QString& bundleID) -> std::optional<QString> {
        const std::shared_ptr<const DesktopEntries> entries = catalogue->entries();
        const DesktopEntry* entry = entries ? entries->find(bundleID.toStdString()) : nullptr;
        if (!entry || entry->icon.empty()) return std::nullopt;
        return QString::fromStdString(entry->icon);
    });
}

}  // namespace quillory::DesktopEntryIcons
