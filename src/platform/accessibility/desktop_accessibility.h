// The desktop's accessibility support. While it is off (the default of most desktops when no
// screen reader runs) Firefox, Chromium and Qt keep their controls off the accessibility bus,
// and then nothing tells Quillory that one of their password fields has the focus. Assistive
// tools turn it on through the org.a11y.Status interface of the bus's launcher on the session
// bus (org.a11y.Bus, /org/a11y/bus), setting IsEnabled; applications that watch it start
// answering. GNOME keeps the value as its toolkit-accessibility setting, so what was found
// is given back.
#pragma once

#include <QDBusConnection>
#include <QObject>

#include <cstdint>

namespace quillory::accessibility {

class DesktopAccessibility {
public:
    virtual ~DesktopAccessibility() = default;

    // Turns the support on unless it is on already, and remembers which it found.
    virtual void turnOn() = 0;
    // Turns it off again when turnOn found it off; otherwise leaves it as it is.
    virtual void giveBack() = 0;
};

// IsEnabled of org.a11y.Status on a session bus. Calls never block, but for the last give-back
// when it goes, which waits at most a second for the bus. Make, use and destroy it on one
// thread with an event loop. A session without the launcher keeps the support as it is.
class StatusAccessibility final : public DesktopAccessibility {
public:
    explicit StatusAccessibility(QDBusConnection session = QDBusConnection::sessionBus());
    ~StatusAccessibility() override;
    StatusAccessibility(const StatusAccessibility&) = delete;
    StatusAccessibility& operator=(const StatusAccessibility&) = delete;

    void turnOn() override;
    void giveBack() override;

private:
    void setEnabled(bool enabled, bool wait);

    QDBusConnection session_;
    QObject context_;  // replies run in its thread while it lives
    // Counts the calls of turnOn and giveBack: a reading of the support answers the latest only.
    std::uint64_t turn_ = 0;
    bool wanted_ = false;
    // The support was found off and turned on here.
    bool turnedOn_ = false;
};

}  // namespace quillory::accessibility
