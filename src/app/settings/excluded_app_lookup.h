// The names and icons of excluded applications, found among the desktop entries of the
// applications folders ($XDG_DATA_HOME and $XDG_DATA_DIRS) as the capture step matches an
// exclusion: by desktop-file id, by the window class an entry names, or by its program
// (DesktopEntries::named). Every answer is
// kept for the life of the process, a miss too: an application installed, moved or removed
// meanwhile keeps its first answer until Quillory is opened again, and no id is looked up
// twice.
//
// Threads: any thread. Lookups take turns; find() may read the applications folders.
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quillory {

class ExcludedAppLookup {
public:
    struct Found {
        QString name;  // the entry's Name in the owner's language, else the id
        QString icon;  // the entry's Icon value: a theme name or a file path; may be empty
        QString id;    // the entry's desktop-file id: excluded ids that find the same one are one application

        bool operator==(const Found&) const = default;
    };
    // Answers one id; none when no installed application has it.
    using Source = std::function<std::optional<Found>(const QString& bundle)>;

    explicit ExcludedAppLookup(Source source);

    // The one lookup of the process, over the desktop's entries; made on first use.
    static const std::shared_ptr<ExcludedAppLookup>& shared();

    std::optional<Found> find(const QString& bundle);
    // The answer already given for `bundle`, without asking: none when it was never asked.
    std::optional<std::optional<Found>> known(const QString& bundle) const;

private:
    mutable std::mutex mutex_;
    Source source_;
    QHash<QString, std::optional<Found>> known_;
};

}  // namespace quillory
