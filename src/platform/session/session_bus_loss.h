// The session bus going away while the program runs (the bus daemon ended or crashed).
//
// GLib's shared connection to the session bus ends the process when the bus closes: it
// raises SIGTERM, which the program would take for the system ending the session and quit
// with success. The watch takes that connection (so the libraries that share it get the
// same one), turns the exit off and reports the loss instead, so that the application can
// stop recording in order and end with a failure status of its own.
//
// Threads: make it on the main thread before anything else takes the session bus; lost()
// comes there from the main loop (Qt's loop runs GLib's main context).
#pragma once

#include <QObject>

namespace quillory {

class SessionBusLoss : public QObject {
    Q_OBJECT

public:
    explicit SessionBusLoss(QObject* parent = nullptr);
    ~SessionBusLoss() override;

    // Whether a session bus was reached to watch.
    bool isWatching() const { return connection_ != nullptr; }

Q_SIGNALS:
    // The session bus closed; once.
    void lost();

private:
    void* connection_ = nullptr;  // GDBusConnection
    unsigned long handler_ = 0;
};

}  // namespace quillory
