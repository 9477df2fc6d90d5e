// The desktop's accessibility support. While it is off (the default of most desktops when no
// screen reader runs) Firefox, Chromium and Qt keep their controls off the accessibility bus,
// and then nothing tells Quillory that one of their password fields has the focus. Assistive
// tools turn it on through the org.a11y.Status interface of the bus's launcher on the session
// bus (org.a11y.Bus, /org/a11y/bus), setting IsEnabled; applications that watch it start
// answering; Qt 5 and Qt 6.4 (Debian 12's) read it only as they start.
//
// The launcher of at-spi2-core keeps IsEnabled as GNOME's toolkit-accessibility setting
// (org.gnome.desktop.interface), through GSettings: where GSettings stores in dconf (GNOME, and
// KDE Plasma on Debian, whose GTK brings dconf's backend) the next session's launcher starts
// with the value the last one left, so that session's applications start with it.
//
// So what was found is given back, also after a run that could not give it back (a crash, or a
// session bus that went before Quillory did at log-out), unless Quillory opens at login: then
// it is left on for the next session.
#pragma once

#include "platform/accessibility/limit_timer.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace quillory::accessibility {

class DesktopAccessibility {
public:
    virtual ~DesktopAccessibility() = default;

    // Keeps the support on until giveBack (recording), turning it on when it is off.
    virtual void turnOn() = 0;
    // Turns it off again when it is on because of turnOn, unless it is kept between sessions;
    // otherwise leaves it as it is.
    virtual void giveBack() = 0;
    // While `kept` (Quillory opens at login), holds the support on as turnOn does, also while
    // nothing records and when Quillory quits: applications started meanwhile, and those of the
    // next session, start with it on. No longer kept, it is given back unless recording holds it.
    virtual void keepBetweenSessions(bool kept) = 0;
};

// For a process that does not record (a demo): the support, and what an earlier run left on,
// stay as they are.
class UntouchedAccessibility final : public DesktopAccessibility {
public:
    void turnOn() override {}
    void giveBack() override {}
    void keepBetweenSessions(bool) override {}
};

// IsEnabled of org.a11y.Status on a session bus. Calls never block, but for the last give-back
// when it goes, which waits at most a second for the bus. Make, use and destroy it on one
// thread with an event loop. A session without the launcher keeps the support as it is.
//
// While the support is on because of it, the file `marker` exists, until the launcher has
// confirmed that it is off again; found at the start, it tells that an earlier run left the
// support on: kept between sessions, or ended without giving it back. Only the one process that
// records may have one of these.
//
// The launcher announces a change of IsEnabled (PropertiesChanged), but neither who asked nor a
// request that changes nothing: a party that asks for the support while this holds it on leaves
// no trace, and the support goes off at the end all the same. A screen reader turned on
// (ScreenReaderEnabled) is announced. Hence: found on, it is not ours; turned off by another
// party while held, it is turned on again and ours; with a screen reader on, not ours.
// A party that keeps turning it off is answered at once the first time, then after a wait that
// doubles each time, up to a minute, until it has left the support alone for a minute.
class StatusAccessibility final : public QObject, public DesktopAccessibility {
    Q_OBJECT

public:
    // Without a timer, Qt's.
    explicit StatusAccessibility(QDBusConnection session = QDBusConnection::sessionBus(),
                                 std::filesystem::path marker = {}, StartTimer startTimer = {});
    // $XDG_STATE_HOME/Quillory/accessibility-turned-on (~/.local/state by default).
    static std::filesystem::path standardMarker();
    ~StatusAccessibility() override;
    StatusAccessibility(const StatusAccessibility&) = delete;
    StatusAccessibility& operator=(const StatusAccessibility&) = delete;

    // Gives the support back when the marker tells that an earlier run left it on; a recording,
    // or a keep between sessions, that starts before that is done takes it over instead.
    void giveBackLeftover();
    void turnOn() override;
    void giveBack() override;
    void keepBetweenSessions(bool kept) override;

    // The give-back of a process that ends at once, from a thread of its own, while this
    // object's thread is held (a quit held up past its time): turns the support off when it is
    // on because of this object and `kept`, asked then, does not keep it between sessions,
    // waiting at most a second for the launcher; the marker goes once the launcher confirmed.
    // It may be called from any thread, also after this object is gone.
    std::function<void()> givingBackAtOnce(std::function<bool()> kept) const;

private slots:
    void changed(const QString& interface, const QVariantMap& values, const QStringList& invalidated);

private:
    bool held() const { return recording_ || kept_; }
    // Held for a recording as `recording` says and between sessions as `kept` says: held now,
    // it takes the support; no longer held, it gives it back.
    void holdFor(bool recording, bool kept);
    void hold();
    void letGo();
    void read();
    void found(const QVariantMap& values);
    void takeAgain();
    void take();
    void release();
    void forScreenReader();
    void mark(bool turnedOn);
    void stopTimers();
    // Tells givingBackAtOnce whether the support is on because of this object now.
    void owe();

    QDBusConnection session_;
    std::filesystem::path marker_;
    // Counts the readings and give-backs: a reading of the support answers the latest only.
    std::uint64_t turn_ = 0;
    // Held for a recording, and between sessions.
    bool recording_ = false;
    bool kept_ = false;
    bool watching_ = false;
    // The reading since the support was last held has come: changes before it are in it.
    bool known_ = false;
    // The marker of an earlier run was found and is not yet dealt with.
    bool leftover_ = false;
    // The support is on because of this object and nothing since asked for it.
    bool turnedOn_ = false;
    // A give-back that the launcher has not yet confirmed.
    bool givingBack_ = false;
    // turnedOn_ or givingBack_, for a thread that ends the process at once.
    std::shared_ptr<std::atomic<bool>> owed_ = std::make_shared<std::atomic<bool>>(false);

    StartTimer startTimer_;
    // The wait before the support is turned on again the next time another party turns it off.
    std::chrono::milliseconds nextWait_{0};
    std::function<void()> stopWait_;
    std::function<void()> stopCalm_;
};

}  // namespace quillory::accessibility
