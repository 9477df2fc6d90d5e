// The desktop's colour scheme from the settings portal: org.freedesktop.appearance's
// color-scheme (1 prefers dark, 2 prefers light), read once without waiting for the answer and
// followed through the portal's SettingChanged signal. Without a portal, or when it states no
// preference, the scheme is the fallback: the lightness of the platform's own palette.
#pragma once

#include "platform/appearance/color_scheme_source.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPalette>

#include <memory>
#include <optional>

namespace quillory {

class PortalColorScheme : public ColorSchemeSource {
    Q_OBJECT

public:
    PortalColorScheme(QDBusConnection bus, ColorScheme fallback, QObject* parent = nullptr);
    // On the session bus, falling back to the application's palette as it is now: make it
    // before the application sets a palette of its own.
    static std::unique_ptr<PortalColorScheme> onSessionBus();

    // Dark when the palette's window colour is darker than middle grey.
    static ColorScheme schemeOf(const QPalette& palette);

    ColorScheme scheme() const override;
    // Whether the first reading has come back, with a value or without.
    bool hasAnswered() const { return answered_; }

Q_SIGNALS:
    // Emitted once, when hasAnswered() becomes true.
    void answered();

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);

private:
    void read(const char* method);
    void take(std::optional<uint> preference);

    QDBusConnection bus_;
    ColorScheme fallback_;
    std::optional<uint> preference_;
    bool answered_ = false;
    bool heardChange_ = false;
};

}  // namespace quillory
