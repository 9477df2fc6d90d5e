// Tells when the system's time zone changes. Every way of setting it (timedated, which
// timedatectl and the desktops' automatic time zone go through, or an administrator by hand)
// points the link /etc/localtime at another zone file or writes another zone in its place,
// so the link's folder and the file are watched. A change is told when the link leads to
// another file, or the file was rewritten; the moment in which a replaced link is missing is
// not one (the C library would take UTC for it).
//
// Threads: make, use and destroy it on one thread with an event loop; it tells there.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

namespace quillory {

class TimeZoneWatch : public QObject {
    Q_OBJECT

public:
    explicit TimeZoneWatch(std::filesystem::path zoneFile = "/etc/localtime", QObject* parent = nullptr);

    // Looks at the zone file now and tells when it is another zone than last time; the watch
    // calls it at each change of the file or its folder.
    void check();

Q_SIGNALS:
    void changed();

private:
    // What the zone file is now: where the link leads and the file it leads to.
    struct Seen {
        std::string target;
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        off_t size = 0;
        bool operator==(const Seen& other) const;
    };
    std::optional<Seen> look() const;

    std::filesystem::path zoneFile_;
    QFileSystemWatcher watcher_;
    std::optional<Seen> seen_;
};

}  // namespace quillory
