// Where the model keeps its settings and state keys. The desktop's is an INI file read and
// written through QSettings; tests use one in memory (tests/support/app).
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <filesystem>
#include <map>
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
    // Why the last change could not be kept on disk; none when it was.
    virtual std::optional<QString> failure() const { return std::nullopt; }
    // Why the stored settings could not be read at all; none when they were (or there were
    // none yet).
    virtual std::optional<QString> readFailure() const { return std::nullopt; }
};

// $XDG_CONFIG_HOME/Quillory/Quillory.conf (XDG_CONFIG_HOME defaults to ~/.config). It holds
// the excluded applications and the pause's end, so its folder is 0700 and the file 0600.
// Each change is written at once and checked. Only a regular file of at most `sizeLimit`
// bytes that reads as settings is read: anything else in its place (a FIFO would hold the
// start, a huge file would take seconds and hundreds of megabytes) is left as it is, the
// settings live in memory for the run, and every change reports that it was not kept.
class IniSettingsFile final : public SettingsFile {
public:
    explicit IniSettingsFile(const std::filesystem::path& path = standardPath());
    ~IniSettingsFile() override;

    static std::filesystem::path standardPath();
    // Far more than every setting takes, with a long list of excluded applications.
    static constexpr std::int64_t sizeLimit = std::int64_t{1} << 20;

    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    std::optional<QString> failure() const override { return failure_; }
    std::optional<QString> readFailure() const override { return settings_ ? std::nullopt : failure_; }

private:
    void written();

    std::filesystem::path path_;
    std::unique_ptr<QSettings> settings_;
    // Without a readable file: the values of this run.
    std::map<QString, QVariant> memory_;
    std::optional<QString> failure_;
};

}  // namespace quillory
