#include "platform/session/time_zone_watch.h"

#include <QString>

#include <system_error>

#include <sys/stat.h>

namespace quillory {

namespace {

QString qtPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

bool TimeZoneWatch::Seen::operator==(const Seen& other) const {
    return target == other.target && device == other.device && inode == other.inode &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec && size == other.size;
}

TimeZoneWatch::TimeZoneWatch(std::filesystem::path zoneFile, QObject* parent)
    : QObject(parent), zoneFile_(std::move(zoneFile)), seen_(look()) {
    watcher_.addPath(qtPath(zoneFile_.parent_path()));
    if (seen_) watcher_.addPath(qtPath(zoneFile_));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &TimeZoneWatch::check);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &TimeZoneWatch::check);
}

std::optional<TimeZoneWatch::Seen> TimeZoneWatch::look() const {
    struct stat info {};
    if (::stat(zoneFile_.c_str(), &info) != 0) return std::nullopt;
    Seen seen;
    std::error_code notALink;
    seen.target = std::filesystem::read_symlink(zoneFile_, notALink).string();
    seen.device = info.st_dev;
    seen.inode = info.st_ino;
    seen.modified = info.st_mtim;
    seen.size = info.st_size;
    return seen;
}

void TimeZoneWatch::check() {
    const std::optional<Seen> now = look();
    if (!now || now == seen_) return;
    seen_ = now;
    // The file watched is the one the link led to: the watch moves to the one it leads to now.
    watcher_.removePath(qtPath(zoneFile_));
    watcher_.addPath(qtPath(zoneFile_));
    Q_EMIT changed();
}

}  // namespace quillory
