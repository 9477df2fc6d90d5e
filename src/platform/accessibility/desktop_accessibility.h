// The desktop's accessibility support. While it is off (the default of most desktops when no
// screen reader runs) Firefox, Chromium and Qt keep their controls off the accessibility bus,
// and then nothing tells Quillory that one of their password fields has the focus. Assistive
// tools turn it on through the org.a11y.Status interface of the bus's launcher on the session
// bus (org.a11y.Bus, /org/a11y/bus), setting IsEnabled; applications that watch it start
// answering. GNOME keeps the value as its toolkit-accessibility setting, so what was found
// is given back, also after a run that could not give it back (a crash, or a session bus that
// went before Quillory did at log-out).
#pragma once

#include <QDBusConnection>
#include <QObject>

#include <cstdint>
#include <filesystem>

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
// While the support is on because of it, the file `marker` exists; found at the start, it
// tells that the last run ended without giving the support back, which is done then.
class StatusAccessibility final : public DesktopAccessibility {
public:
    explicit StatusAccessibility(QDBusConnection session = QDBusConnection::sessionBus(),
                                 std::filesystem::path marker = {});
    // $XDG_STATE_HOME/Quillory/accessibility-turned-on (~/.local/state by default).
    static std::filesystem::path standardMarker();
    ~StatusAccessibility() override;
    StatusAccessibility(const StatusAccessibility&) = delete;
    StatusAccessibility& operator=(const StatusAccessibility&) = delete;

    void turnOn() override;
    void giveBack() override;

private:
    void setEnabled(bool enabled, bool wait);
    void mark(bool turnedOn);

    QDBusConnection session_;
    std::filesystem::path marker_;
    QObject context_;  // replies run in its thread while it lives
    // Counts the calls of turnOn and giveBack: a reading of the support answers the latest only.
    std::uint64_t turn_ = 0;
    bool wanted_ = false;
    // The support was found off and turned on here.
    bool turnedOn_ = false;
};

}  // namespace quillory::accessibility
