// What the desktop says about animations, its interface font and its icon theme (its colour
// scheme comes from the settings portal: platform/appearance). GNOME-like desktops keep these in GSettings (org.gnome.desktop.interface), read here
// through GIO only when that schema is installed; reading goes through dconf's memory-mapped
// database and never waits on another process. KDE's animation speed comes from kdeglobals.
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

    // The family of a font description as GNOME stores it: the size and style words at its
    // end are dropped ("Noto Sans Bold Italic 10" gives "Noto Sans").
    static QString familyOfDescription(const QString& description);

Q_SIGNALS:
    void changed();

private:
    DesktopSettings();
    struct Interface;
    Interface* gnome_ = nullptr;
};

}  // namespace quillory
