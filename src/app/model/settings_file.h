// Where the model keeps its settings and state keys. The desktop's is an INI file read and
// written through QSettings; tests use one in memory (tests/support/app).
#pragma once

#include <QString>
#include <QVariant>

#include <filesystem>
#include <memory>
#include <optional>

class QSettings;

namespace quillory {

class SettingsFile {
public:
    virtual ~SettingsFile() = default;
    // The stored value, none when the key is absent. An INI file gives text (or a list of
    // texts); SettingValue reads it strictly as the type a key needs.
    virtual std::optional<QVariant> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// $XDG_CONFIG_HOME/Quillory/Quillory.conf (XDG_CONFIG_HOME defaults to ~/.config). QSettings
// keeps the values in memory and writes the file back shortly after a change.
class IniSettingsFile final : public SettingsFile {
public:
    explicit IniSettingsFile(const std::filesystem::path& path = standardPath());
    ~IniSettingsFile() override;

    static std::filesystem::path standardPath();

    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace quillory
