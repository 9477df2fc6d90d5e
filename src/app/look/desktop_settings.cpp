// GLib's headers first: they use "signals" as a name, which Qt's keywords would replace.
#include <gio/gio.h>

#include "app/look/desktop_settings.h"

#include "app/look/fonts.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>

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

QString kdeglobals() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("kdeglobals");
}

bool onKde() {
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    return desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

// KDE keeps its interface font as Qt writes a QFont ("Noto Sans,10,-1,5,50,0,0,0,0,0"), which
// QSettings reads as a list at its commas.
std::optional<double> kdeFontPoints() {
    const QString file = kdeglobals();
    if (!QFile::exists(file)) return std::nullopt;
    const QStringList fields = QSettings(file, QSettings::IniFormat).value("General/font").toStringList();
    QFont font;
    if (fields.size() < 2 || !font.fromString(fields.join(u','))) return std::nullopt;
    if (font.pointSizeF() > 0) return font.pointSizeF();
    if (font.pixelSize() > 0) return font.pixelSize() * 72.0 / 96.0;
    return std::nullopt;
}

bool usable(std::optional<double> value) { return value && std::isfinite(*value) && *value > 0; }

// A factor of the text scale: 1 for a value not given, not a number, or zero or less.
double factor(std::optional<double> value) { return usable(value) ? *value : 1.0; }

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
    if (const QString file = kdeglobals(); QFile::exists(file)) {
        const QVariant factor = QSettings(file, QSettings::IniFormat).value("KDE/AnimationDurationFactor");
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

DesktopSettings::TextSize DesktopSettings::textSize() const {
    TextSize size;
    if (onKde()) {
        size.usualPoints = kdeUsualPoints;
        size.fontPoints = kdeFontPoints();
    } else if (gnome_) {
        size.usualPoints = gnomeUsualPoints;
        if (const auto description = stringKey(gnome_->settings, gnome_->schema, "font-name")) {
            size.fontPoints = pointsOfDescription(*description);
        }
    }
    if (gnome_ && g_settings_schema_has_key(gnome_->schema, "text-scaling-factor")) {
        size.scalingFactor = g_settings_get_double(gnome_->settings, "text-scaling-factor");
    }
    // GNOME's settings daemon hands its text-scaling factor to X programs as Xft.dpi (96 times
    // the factor), and Qt 6 on X makes that DPI the device pixel ratio of every window: the text
    // is that much larger already, and with it the whole window.
    size.scalingInFontDpi = QGuiApplication::platformName() == QLatin1String("xcb");
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->logicalDotsPerInchY() > 0) {
        size.fontDpi = screen->logicalDotsPerInchY();
    }
    return size;
}

double DesktopSettings::textScaleOf(const TextSize& size) {
    // Each desktop's own usual size counts as the size the views were designed at: an owner who
    // never changed the font gets the designed sizes on GNOME and on KDE alike, and one who made
    // it larger gets everything that much larger.
    const double fontSize =
        usable(size.fontPoints) && usable(size.usualPoints) ? *size.fontPoints / size.usualPoints : 1.0;
    const double scaling = size.scalingInFontDpi ? 1.0 : factor(size.scalingFactor);
    const double dpi = usable(size.fontDpi) ? size.fontDpi / 96.0 : 1.0;
    const double scale = fontSize * scaling * dpi;
    return std::isfinite(scale) ? std::clamp(scale, Fonts::minimumScale, Fonts::maximumScale) : 1.0;
}

std::optional<double> DesktopSettings::pointsOfDescription(const QString& description) {
    const QStringList words = description.split(' ', Qt::SkipEmptyParts);
    if (words.size() < 2) return std::nullopt;
    QString last = words.last();
    const bool pixels = last.endsWith(QLatin1String("px"));
    if (pixels) last.chop(2);
    bool ok = false;
    const double size = last.toDouble(&ok);
    if (!ok || !std::isfinite(size) || size <= 0) return std::nullopt;
    return pixels ? size * 72.0 / 96.0 : size;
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
