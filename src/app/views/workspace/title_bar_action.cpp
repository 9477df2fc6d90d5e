// GLib's headers first: they use "signals" as a name, which Qt's keywords would replace.
#include <gio/gio.h>

#include "app/views/workspace/title_bar_action.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace quillory::TitleBarActions {
namespace {

// The GSettings key of a GNOME-like window manager, or none when its schema is not installed
// (g_settings_new() aborts the process for a missing schema: look it up first).
std::optional<QString> gsettingsValue(const char* schemaId, const char* key) {
    // The default source is not owned here. Only the schema, settings and variant created below
    // are released.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    // Passing TRUE for recursion also searches the sources the default one is built on.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema) return std::nullopt;
    std::optional<QString> value;
    // A schema that lacks the key leaves value empty, so current() falls back to maximising.
    if (g_settings_schema_has_key(schema, key)) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        // Enumerations (as in GNOME's schema) read as their nick; MATE stores a plain string.
        GVariant* stored = g_settings_get_value(settings, key);
        // Any value not stored as a string leaves value empty.
        if (g_variant_is_of_type(stored, G_VARIANT_TYPE_STRING)) {
            value = QString::fromUtf8(g_variant_get_string(stored, nullptr));
        }
        g_variant_unref(stored);
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return value;
}

std::optional<QString> kwinValue() {
    const QString path =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("kwinrc"));
    // The INI group and key are given as "Windows/TitlebarDoubleClickCommand". A missing file or
    // key gives an invalid QVariant and so no value.
    const QVariant value = QSettings(path, QSettings::IniFormat).value(QStringLiteral("Windows/TitlebarDoubleClickCommand"));
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

bool desktopIs(const QString& name) {
    // The variable may list several names separated by colons, such as "ubuntu:GNOME". Each name
    // is compared without regard to case, and an unset variable gives an empty list and false.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(name, Qt::CaseInsensitive);
}

}  // namespace

TitleBarAction fromGnome(const QString& value) {
    // Underscores become hyphens and case is dropped, so " Minimize" matches "minimize".
    // "toggle_maximize", "menu" and any other value all reach the maximize return.
    const QString action = QString(value).replace(QLatin1Char('_'), QLatin1Char('-')).trimmed().toLower();
    if (action == QLatin1String("minimize")) return TitleBarAction::minimize;
    if (action == QLatin1String("lower")) return TitleBarAction::lower;
    if (action == QLatin1String("none")) return TitleBarAction::none;
    return TitleBarAction::maximize;
}

TitleBarAction fromKde(const QString& value) {
    // Unlike fromGnome, case is kept here, so "minimize" in lower case maps to maximize.
    const QString action = value.trimmed();
    if (action == QLatin1String("Minimize")) return TitleBarAction::minimize;
    if (action == QLatin1String("Lower")) return TitleBarAction::lower;
    if (action == QLatin1String("Nothing")) return TitleBarAction::none;
    return TitleBarAction::maximize;
}

TitleBarAction current() {
    // KDE is tested first, so a list that names both KDE and GNOME reads kwinrc.
    if (desktopIs(QStringLiteral("KDE"))) {
        const auto value = kwinValue();
        return value ? fromKde(*value) : TitleBarAction::maximize;
    }
    const char* schema = "org.gnome.desktop.wm.preferences";
    // When both X-Cinnamon and MATE are listed, the later assignment wins and MATE's schema is
    // read.
    if (desktopIs(QStringLiteral("X-Cinnamon"))) schema = "org.cinnamon.desktop.wm.preferences";
    if (desktopIs(QStringLiteral("MATE"))) schema = "org.mate.Marco.general";
    const auto value = gsettingsValue(schema, "action-double-click-titlebar");
    return value ? fromGnome(*value) : TitleBarAction::maximize;
}

void perform(TitleBarAction action, QWidget* widget) {
    QWidget* window = widget->window();
    switch (action) {
    case TitleBarAction::maximize:
        // Maximize toggles, so a maximised window returns to its normal size.
        if (window->isMaximized()) {
            window->showNormal();
        } else {
            window->showMaximized();
        }
        return;
    case TitleBarAction::minimize:
        window->showMinimized();
        return;
    case TitleBarAction::lower:
        // Lowering goes through the native window. A widget whose native window does not exist yet
        // has no handle, and nothing happens.
        if (QWindow* handle = window->windowHandle()) handle->lower();
        return;
    case TitleBarAction::none:
        return;
    }
}

}  // namespace quillory::TitleBarActions
