// What the desktop says about animations, its interface font, its text size and its icon theme
// (its colour scheme comes from the settings portal: platform/appearance). GNOME-like desktops
// keep these in GSettings (org.gnome.desktop.interface), read here
// through GIO only when that schema is installed; reading goes through dconf's memory-mapped
// database and never waits on another process. KDE's animation speed and font come from
// kdeglobals.
// Anything a desktop does not say is absent, and callers fall back to their own defaults.
//
// Make and use it on the GUI thread; changes arrive there through GLib's main context, which
// Qt's event loop runs.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quillory {

class DesktopSettings : public QObject {
    Q_OBJECT

public:
    // The process's reader, made on first use.
    static DesktopSettings& instance();
    ~DesktopSettings() override;

    // false when the desktop asks for no animations.
    std::optional<bool> animationsEnabled() const;
    // The family of the desktop's interface font ("Cantarell" of "Cantarell 11").
    std::optional<QString> fontFamily() const;
    // The name of the desktop's icon theme.
    std::optional<QString> iconTheme() const;

    // What sets the size of text on this desktop, as textScaleOf reads it.
    struct TextSize {
        // The size of the desktop's interface font in points; none when the desktop does not say.
        std::optional<double> fontPoints;
        // The size that desktop gives its interface font until the owner changes it.
        double usualPoints = 11;
        // GNOME's text-scaling-factor.
        std::optional<double> scalingFactor;
        // Whether that factor reaches Qt already, as the X font DPI (see textScale()).
        bool scalingInFontDpi = false;
        // The font DPI Qt reports for the screen (QScreen::logicalDotsPerInch): what Qt did not
        // turn into device pixels of QT_FONT_DPI or Xft.dpi.
        double fontDpi = 96;
    };
    // The usual interface font sizes: GNOME's "Cantarell 11" (and "Adwaita Sans 11" since
    // GNOME 48), KDE Plasma's "Noto Sans" at 10.
    static constexpr double gnomeUsualPoints = 11;
    static constexpr double kdeUsualPoints = 10;

    // This desktop's text size now.
    TextSize textSize() const;
    // The text scale of Fonts for this desktop: textScaleOf(textSize()).
    double textScale() const { return textScaleOf(textSize()); }
    // The interface font's size against the desktop's usual one, times the text-scaling factor
    // where Qt does not apply it already, times the font DPI against 96; a value the desktop
    // does not give, or gives as zero or less, counts as 1. Clamped to Fonts' range.
    static double textScaleOf(const TextSize& size);

    // The family of a font description as GNOME stores it: the size and style words at its
    // end are dropped ("Noto Sans Bold Italic 10" gives "Noto Sans").
    static QString familyOfDescription(const QString& description);
    // The size in points of a font description as GNOME stores it ("Cantarell 11" gives 11; a
    // size in pixels, "Sans 12px", counts at 96 dots per inch); none without a size.
    static std::optional<double> pointsOfDescription(const QString& description);

Q_SIGNALS:
    void changed();

private:
    DesktopSettings();
    struct Interface;
    Interface* gnome_ = nullptr;
};

}  // namespace quillory
