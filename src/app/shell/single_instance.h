// One Quillory per user on the owner's library. The first start holds a lock in the user's
// runtime folder for its whole life and listens on a local socket beside it (0600); a later
// start finds the lock held, asks the running instance over the socket to show its main
// window, and ends. A start that replaces a quitting instance (a reopen) waits for the lock
// instead of handing over.
//
//   SingleInstance instance(SingleInstance::standardFolder());
//   if (instance.claim(replacing) == Claim::running) return instance.handOver() ? 0 : 1;
//   connect(&instance, &SingleInstance::showRequested, ...);
//
// The lock is an flock() on a file: the kernel lets it go with the process, however it ends,
// so a crashed instance never blocks the next one.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;

namespace quillory {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        primary,  // this is the one instance: it holds the lock and listens
        running,  // another instance holds the lock
    };

    // The files live in `folder` (it must exist; private to the user).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder ($XDG_RUNTIME_DIR, else Qt's private fallback); empty when
    // there is none.
    static QString standardFolder();

    QString lockPath() const;
    QString socketPath() const;

    // Takes the lock and listens. `replacing`: the holder is quitting, so wait up to `wait`
    // for it to go first.
    Claim claim(bool replacing, std::chrono::milliseconds wait = std::chrono::seconds(15));
    // Asks the running instance to show its main window; whether it said it did (it may still
    // be starting: it is given a few seconds).
    bool handOver();
    // The same over the socket at `socket`, where an instance started with another runtime
    // folder listens (the library's recorder lock names it). It listens before it names it,
    // so a socket that does not answer at once is not waited for. Only an instance of this
    // user is asked.
    static bool handOverTo(const QString& socket);

    // Whether this instance listens for later starts.
    bool isListening() const;

    // A later start wants this instance's main window.
    static QByteArray showRequest();

Q_SIGNALS:
    // A later start of the program asked for the main window (emitted before it is answered).
    void showRequested();

private:
    // `waitForListener`: a socket not yet there may come while the holder starts.
    static bool askToShow(const QString& socket, bool waitForListener);
    bool tryLock();
    void listen();
    void answer();

    QString folder_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};

}  // namespace quillory
