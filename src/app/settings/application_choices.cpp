/*
 * Builds the picker's list from the installed desktop entries and the windows on screen. A first
 * pass turns each window that is not Quillory's own, names an id and is an application window into
 * a running choice, taking name and icon from the installed entry with that id when there is one.
 * A second pass adds the installed entries that menus show and that no window already gave. One
 * set of ids, filled in both passes, keeps each id once. Each group is sorted by name as the
 * locale orders it, and the installed group is appended after the running one.
 */
#include "app/settings/application_choices.h"

#include "platform/desktop/app_identity.h"
#include "platform/desktop/desktop_entries.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace quillory::ApplicationChoices {

DesktopCatalogue& catalogue() {
    // A function-local static: built on the first call and then shared by every caller in the
    // process.
    static DesktopCatalogue shared;
    return shared;
}

std::vector<ApplicationChoice> gather(const DesktopEntries& installed, const std::vector<ScreenWindow>& windows,
                                      const QStringList& excluded) {
    std::vector<ApplicationChoice> running;
    std::vector<ApplicationChoice> rest;
    QSet<QString> seen;
    std::vector<std::string> exclusions;
    exclusions.reserve(static_cast<std::size_t>(excluded.size()));
    // The exclusions are converted to std::string once, because isAnyOf compares against
    // std::string values for every window and entry.
    for (const QString& listed : excluded) exclusions.push_back(listed.toStdString());
    // An entry is excluded as the capture step finds its windows: by its id, the window class
    // its windows give or its program, letter case aside.
    const auto entryExcluded = [&](const DesktopEntry& entry) {
        ScreenApp app{entry.id, entry.name};
        app.entryNames = AppIdentity::entryNames(entry);
        return app.isAnyOf(exclusions);
    };
    const auto choice = [&](const DesktopEntry& entry, bool isRunning, bool isExcluded) {
        const QString id = QString::fromStdString(entry.id);
        const QString name = QString::fromStdString(entry.name);
        // An entry without a Name shows its id instead, so no row is ever left without a label.
        return ApplicationChoice{id, name.isEmpty() ? id : name, QString::fromStdString(entry.icon), isRunning, isExcluded};
    };
    for (const ScreenWindow& window : windows) {
        // Skips Quillory's own windows, windows that give no id, and windows that are not
        // application windows.
        if (window.app.ours || window.app.id.empty() || !window.isApplicationWindow()) continue;
        // A window names its application in several ways; any of them may be the one excluded.
        const bool windowExcluded = window.app.isAnyOf(exclusions);
        if (const DesktopEntry* entry = installed.find(window.app.id)) {
            // A second window of the same application finds the same entry id and is dropped.
            if (seen.contains(QString::fromStdString(entry->id))) continue;
            // A window with an installed entry counts as excluded when either the window's names
            // or the entry's names match an exclusion.
            running.push_back(choice(*entry, true, windowExcluded || entryExcluded(*entry)));
        } else {
            const QString id = QString::fromStdString(window.app.id);
            if (seen.contains(id)) continue;
            const QString name = QString::fromStdString(window.app.name);
            // No installed entry matches, so there is no icon, and only the window's own names
            // decide whether it is excluded.
            running.push_back({id, name.isEmpty() ? id : name, QString(), true, windowExcluded});
        }
        // Records the id of the choice just added: the entry's id when one matched, else the
        // window's id.
        seen.insert(running.back().id);
    }
    for (const DesktopEntry& entry : installed.all()) {
        // NoDisplay entries are skipped here. One that runs was already added in the first pass,
        // and so was any other id seen there.
        if (entry.noDisplay || seen.contains(QString::fromStdString(entry.id))) continue;
        rest.push_back(choice(entry, false, entryExcluded(entry)));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode orders "App 2" before "App 10".
    collator.setNumericMode(true);
    const auto byName = [&collator](const ApplicationChoice& a, const ApplicationChoice& b) {
        const int order = collator.compare(a.name, b.name);
        // std::sort is not stable, so equal names fall back to the id to keep the order the same
        // on every run.
        return order != 0 ? order < 0 : a.id < b.id;
    };
    std::sort(running.begin(), running.end(), byName);
    std::sort(rest.begin(), rest.end(), byName);
    running.insert(running.end(), rest.begin(), rest.end());
    return running;
}

}  // namespace quillory::ApplicationChoices
