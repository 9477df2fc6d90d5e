// GLib's headers first: they use "signals" as a name, which Qt's keywords would replace.
#include <gio/gio.h>

#include "app/look/desktop_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace quillory {

struct DesktopSettings::Interface {
    GSettings* settings = nullptr;
    GSettingsSchema* schema = nullptr;
    gulong handler = 0;
};

namespace {

constexpr const char* interfaceSchema = "org.gnome.desktop.interface";

void onChanged(GSettings*, gchar*, gpointer reader) {
    Q_EMIT static_cast<DesktopSettings*>(reader)->changed();
}

std::optional<QString> stringKey(GSettings* settings, GSettingsSchema* schema, const char* key) {
    if (!settings || !g_settings_schema_has_key(schema, key)) return std::nullopt;
    gchar* value = g_settings_get_string(settings, key);
    QString text = QString::fromUtf8(value);
    g_free(value);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

DesktopSettings& DesktopSettings::instance() {
    static DesktopSettings reader;
    return reader;
}

DesktopSettings::DesktopSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return;
    // g_settings_new() aborts the process for a schema that is not installed: look it up first.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, interfaceSchema, TRUE);
    if (!schema) return;
    gnome_ = new Interface{g_settings_new_full(schema, nullptr, nullptr), schema, 0};
    gnome_->handler = g_signal_connect(gnome_->settings, "changed", G_CALLBACK(onChanged), this);
}

DesktopSettings::~DesktopSettings() {
    if (!gnome_) return;
    g_signal_handler_disconnect(gnome_->settings, gnome_->handler);
    g_object_unref(gnome_->settings);
    g_settings_schema_unref(gnome_->schema);
    delete gnome_;
}

std::optional<bool> DesktopSettings::animationsEnabled() const {
    if (gnome_ && g_settings_schema_has_key(gnome_->schema, "enable-animations")) {
        return g_settings_get_boolean(gnome_->settings, "enable-animations") != FALSE;
    }
    const QString kdeglobals =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("kdeglobals");
    if (QFile::exists(kdeglobals)) {
        const QVariant factor = QSettings(kdeglobals, QSettings::IniFormat).value("KDE/AnimationDurationFactor");
        bool ok = false;
        const double value = factor.toDouble(&ok);
        if (ok) return value > 0;
    }
    return std::nullopt;
}

std::optional<QString> DesktopSettings::fontFamily() const {
    if (!gnome_) return std::nullopt;
    const auto description = stringKey(gnome_->settings, gnome_->schema, "font-name");
    if (!description) return std::nullopt;
    const QString family = familyOfDescription(*description);
    if (family.isEmpty()) return std::nullopt;
    return family;
}

std::optional<QString> DesktopSettings::iconTheme() const {
    if (!gnome_) return std::nullopt;
    return stringKey(gnome_->settings, gnome_->schema, "icon-theme");
}

QString DesktopSettings::familyOfDescription(const QString& description) {
    static const QStringList styleWords{
        "Thin",      "Ultra-Light", "Extra-Light", "Light",  "Semi-Light", "Book",     "Regular",
        "Normal",    "Medium",      "Semi-Bold",   "Demi-Bold", "Bold",    "Ultra-Bold", "Extra-Bold",
        "Heavy",     "Black",       "Italic",      "Oblique", "Condensed", "Expanded", "Small-Caps",
        "Semi-Condensed", "Ultra-Condensed", "Extra-Condensed", "Semi-Expanded", "Ultra-Expanded",
        "Extra-Expanded",
    };
    QStringList words = description.split(' ', Qt::SkipEmptyParts);
    bool ok = false;
    if (!words.isEmpty()) {
        QString last = words.last();
        if (last.endsWith(QLatin1String("px"))) last.chop(2);
        last.toDouble(&ok);
        if (ok) words.removeLast();
    }
    while (words.size() > 1 && styleWords.contains(words.last(), Qt::CaseInsensitive)) words.removeLast();
    return words.join(' ');
}

}  // namespace quillory
