/*
 * Keeps settings in an INI file through QSettings, or in memory when that file cannot be read. The
 * constructor makes the folder private, refuses anything that is not a regular file within
 * sizeLimit, and parses the file at once. When any check fails, settings_ stays null, value,
 * setValue and remove work on memory_ instead, and failure_ keeps the reason. With a file, each
 * change goes through written(), which syncs and sets or clears failure_, so failure() always
 * describes the last change.
 */
#include "app/model/settings_file.h"

#include "core/text/file_size.h"

#include <QCoreApplication>
#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace quillory {

namespace {

namespace fs = std::filesystem;

// The settings folder, made (with its parents) when missing and kept to its owner.
void makePrivateFolder(const fs::path& folder) {
    // Errors are ignored here: a folder that cannot be made turns up later, when written() finds
    // the sync failed.
    std::error_code ignored;
    fs::create_directories(folder.parent_path(), ignored);
    ::mkdir(folder.c_str(), 0700);
    // mkdir's mode is reduced by the umask and leaves an existing folder's mode alone, hence the
    // chmod. lstat keeps a symlink in the folder's place from being followed, and only a real
    // directory owned by the effective user is changed.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
        ::chmod(folder.c_str(), 0700);
    }
}

QString pathText(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

IniSettingsFile::IniSettingsFile(const fs::path& path) : path_(path) {
    makePrivateFolder(path.parent_path());
    struct stat info {};
    // A missing file is fine: present is false, both checks pass, and QSettings creates the file
    // on its first write.
    const bool present = ::stat(path.c_str(), &info) == 0;
    if (present && !S_ISREG(info.st_mode)) {
        failure_ = QCoreApplication::translate("IniSettingsFile", "%1 is not a regular file.").arg(pathText(path));
        return;
    }
    if (present && info.st_size > sizeLimit) {
        failure_ = QCoreApplication::translate("IniSettingsFile",
                                               "%1 is %2, far larger than a settings file, so it was not read.")
                       .arg(pathText(path), QString::fromStdString(text::formattedFileSize(info.st_size)));
        return;
    }
    settings_ = std::make_unique<QSettings>(pathText(path), QSettings::IniFormat);
    // QSettings reads the file on first use, and would write what little it made of one it
    // could not parse over it: read it now, and leave such a file as it is.
    settings_->contains(QStringLiteral("interval"));
    // On a format error the file is left untouched, because settings_ is dropped before anything
    // can be written.
    if (settings_->status() == QSettings::FormatError) {
        settings_.reset();
        failure_ =
            QCoreApplication::translate("IniSettingsFile", "%1 does not read as a settings file.").arg(pathText(path));
    }
}

IniSettingsFile::~IniSettingsFile() = default;

std::filesystem::path IniSettingsFile::standardPath() {
    std::filesystem::path config;
    // XDG_CONFIG_HOME is used only when it is an absolute path. Otherwise HOME/.config is used,
    // and without HOME a relative .config in the working directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = std::filesystem::path(home) / ".config";
    } else {
        config = ".config";
    }
    return config / "Quillory" / "Quillory.conf";
}

std::optional<QVariant> IniSettingsFile::value(const QString& key) const {
    if (!settings_) {
        const auto found = memory_.find(key);
        if (found == memory_.end()) return std::nullopt;
        return found->second;
    }
    // contains() is checked first so that an absent key gives none instead of an invalid QVariant.
    if (!settings_->contains(key)) return std::nullopt;
    return settings_->value(key);
}

void IniSettingsFile::setValue(const QString& key, const QVariant& value) {
    if (!settings_) {
        // In memory mode failure_ is never cleared, so every change keeps reporting why the file
        // was not read.
        memory_[key] = value;
        return;
    }
    settings_->setValue(key, value);
    written();
}

void IniSettingsFile::remove(const QString& key) {
    if (!settings_) {
        memory_.erase(key);
        return;
    }
    settings_->remove(key);
    written();
}

// Writes the change now, so that a failure is known while the owner still looks at it.
void IniSettingsFile::written() {
    settings_->sync();
    // A successful write clears the earlier failure and sets the file to 0600 each time, so a file
    // QSettings just created is tightened too.
    if (settings_->status() == QSettings::NoError) {
        failure_.reset();
        ::chmod(path_.c_str(), 0600);
        return;
    }
    const fs::path folder = path_.parent_path();
    // When the folder is not writable, the system's error text from access() is reported with the
    // folder; any other failure gets a general message naming the file.
    if (::access(folder.c_str(), W_OK) != 0) {
        failure_ = QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(errno)), pathText(folder));
    } else {
        failure_ = QCoreApplication::translate("IniSettingsFile", "%1 could not be written.").arg(pathText(path_));
    }
}

}  // namespace quillory
