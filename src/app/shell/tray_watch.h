// Tells when a tray may have come to the desktop: a StatusNotifierWatcher taking its name on the
// session bus (the trays of GNOME's extensions, KDE, waybar and newer panels), or, on X11, a
// tray manager taking the system-tray selection of the default screen and announcing it with
// a MANAGER message on the root window (tint2, trayer, i3bar, the classic Xfce, MATE and LXDE
// panels). A panel that starts or restarts long after the application is seen this way.
//
//   TrayWatch watch;
//   connect(&watch, &TrayWatch::trayMayHaveAppeared, ...);   // then ask TrayItem::available()
//
// A tray manager may announce itself a moment before it takes icons: whoever follows the
// signal looks again for a little while.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <memory>

class QDBusServiceWatcher;

namespace quillory {

class TrayWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    static constexpr const char* statusNotifierWatcher = "org.kde.StatusNotifierWatcher";

    explicit TrayWatch(QObject* parent = nullptr);
    ~TrayWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void trayMayHaveAppeared();

private:
    QDBusServiceWatcher* bus_ = nullptr;
    // Atoms of the X11 connection; none off X11.
    std::uint32_t manager_ = 0;
    std::uint32_t selection_ = 0;
    std::uint32_t root_ = 0;
};

}  // namespace quillory
