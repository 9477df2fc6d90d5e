// The quit signals of a Linux process, brought to the event loop: SIGTERM and SIGHUP are the
// system ending the process (a log-out, a shut-down, the terminal going away, systemd or
// logind stopping the session), SIGINT is the owner pressing Ctrl+C in a terminal. The
// handlers only write the signal's number to a pipe whose reading end the event loop
// watches, so nothing runs inside the handler that could not.
//
// The event loop's thread can be held in a call that does not return for long: Qt's
// accessibility bridge reads the desktop's accessibility switch and registers with the
// accessibility bus in blocking D-Bus calls, and a stalled launcher or registry keeps it
// there for D-Bus's time-out, 25 s a call. So a thread of its own watches
// that every quit signal is taken by the event loop within takeLimit, and that the process
// has ended within orderlyEndLimit of SIGTERM or SIGHUP; otherwise it ends the process at
// once, by that signal, after its last words (what must not be left undone even then: the
// desktop's accessibility support given back). The library stays whole (its saves are
// crash-safe, and a save cut short is settled at the next start), as after a power cut.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <thread>

class QSocketNotifier;

namespace quillory {

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // A live event loop takes a signal at once; one that has not after this is held.
    static constexpr std::chrono::milliseconds takeLimit{2000};
    // Time for the orderly end a system quit starts: a save under way is finished.
    static constexpr std::chrono::milliseconds orderlyEndLimit{10000};

    // Installs the handlers; one object at a time. A signal that came before the event loop
    // runs is reported once it does (within takeLimit).
    explicit QuitSignals(QObject* parent = nullptr);
    // Puts the default handlers back and ends the watch. main() destroys it after the windows
    // and the model, so that its end marks the end of the orderly quit.
    ~QuitSignals() override;

    // Runs on the watch's thread, while the event loop is held, before it ends the process at
    // once: it must be safe there and bound its own time. Replaces the last ones; empty: none.
    void setLastWords(std::function<void()> words);

Q_SIGNALS:
    // SIGTERM or SIGHUP: a quit with a system reason.
    void systemQuitRequested();
    // SIGINT: an ordinary quit.
    void interrupted();

private:
    void readPending();

    QSocketNotifier* notifier_ = nullptr;
    std::thread watch_;
};

}  // namespace quillory
