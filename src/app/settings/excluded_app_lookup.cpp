/*
 * Caches, per excluded id, what a Source function answers: an installed application's name, icon
 * and desktop-file id, or nothing. find() asks the source at most once per id and stores every
 * answer, a miss included. known() only reads that cache. shared() builds the instance for the
 * whole process, whose source searches the catalogue's desktop entries.
 */
#include "app/settings/excluded_app_lookup.h"

#include "app/settings/application_choices.h"
#include "platform/desktop/desktop_entries.h"

namespace quillory {

ExcludedAppLookup::ExcludedAppLookup(Source source) : source_(std::move(source)) {}

const std::shared_ptr<ExcludedAppLookup>& ExcludedAppLookup::shared() {
    // A function-local static is built once, on the first call, and C++ makes that first
    // construction thread-safe.
    static const auto lookup = std::make_shared<ExcludedAppLookup>([](const QString& bundle) -> std::optional<Found> {
        const auto entries = ApplicationChoices::catalogue().entries();
        const DesktopEntry* entry = entries->named(bundle.toStdString());
        if (!entry) return std::nullopt;
        const QString name = QString::fromStdString(entry->name);
        // An entry with an empty Name is named by the id it was asked for, so a row never shows a
        // blank name.
        return Found{name.isEmpty() ? bundle : name, QString::fromStdString(entry->icon),
                     QString::fromStdString(entry->id)};
    });
    return lookup;
}

std::optional<ExcludedAppLookup::Found> ExcludedAppLookup::find(const QString& bundle) {
    const std::lock_guard lock(mutex_);
    if (const auto answered = known_.constFind(bundle); answered != known_.constEnd()) return *answered;
    // The source runs while the lock is held, so a second find() for the same id waits for the
    // first and then hits the cache.
    const std::optional<Found> answer = source_(bundle);
    known_.insert(bundle, answer);
    return answer;
}

// The outer optional is empty when `bundle` was never asked; a present outer holding an empty
// inner means it was asked and nothing was found.
std::optional<std::optional<ExcludedAppLookup::Found>> ExcludedAppLookup::known(const QString& bundle) const {
    const std::lock_guard lock(mutex_);
    if (const auto answered = known_.constFind(bundle); answered != known_.constEnd()) return *answered;
    return std::nullopt;
}

}  // namespace quillory
