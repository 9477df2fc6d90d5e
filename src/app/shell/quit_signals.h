// The quit signals of a Linux process, brought to the event loop: SIGTERM and SIGHUP are the
// system ending the process (a log-out, a shut-down, the terminal going away, systemd or
// logind stopping the session), SIGINT is the owner pressing Ctrl+C in a terminal. The
// handlers only write the signal's number to a pipe whose reading end the event loop
// watches, so nothing runs inside the handler that could not.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace quillory {

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; one object at a time. A signal that came before the event loop
    // runs is reported once it does.
    explicit QuitSignals(QObject* parent = nullptr);
    // Puts the default handlers back.
    ~QuitSignals() override;

Q_SIGNALS:
    // SIGTERM or SIGHUP: a quit with a system reason.
    void systemQuitRequested();
    // SIGINT: an ordinary quit.
    void interrupted();

private:
    void readPending();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quillory
