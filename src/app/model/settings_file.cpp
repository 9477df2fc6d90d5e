#include "app/model/settings_file.h"

#include <QSettings>

#include <cstdlib>

namespace quillory {

IniSettingsFile::IniSettingsFile(const std::filesystem::path& path)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(path.string()), QSettings::IniFormat)) {}

IniSettingsFile::~IniSettingsFile() = default;

std::filesystem::path IniSettingsFile::standardPath() {
    std::filesystem::path config;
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
    if (!settings_->contains(key)) return std::nullopt;
    return settings_->value(key);
}

void IniSettingsFile::setValue(const QString& key, const QVariant& value) { settings_->setValue(key, value); }

void IniSettingsFile::remove(const QString& key) { settings_->remove(key); }

}  // namespace quillory
