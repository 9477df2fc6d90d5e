/*
 * Keeps one instance per runtime folder. claim() takes an exclusive flock on a lock file and, on
 * success, listens on a local socket beside it. A start that cannot get the lock connects through
 * askToShow(), writes the show request and waits for the shown reply. The lock descriptor stays
 * open for the object's whole life, since closing it gives up the lock. answer() checks each
 * client's user, reads one line and emits showRequested() before replying.
 */
#include "app/shell/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <iostream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

namespace {

// The holder's acknowledgement; askToShow() counts a handover as done only on exactly these bytes.
const QByteArray shownReply = QByteArrayLiteral("shown\n");
// A request is one short line; anything longer is not ours.
constexpr qint64 longestRequest = 64;
// How long a later start keeps trying to reach a running instance that may still be starting.
constexpr int answerWait = 5000;
// 50 ms between attempts, both for the lock while replacing and for a socket that is not listening
// yet.
constexpr useconds_t pollStep = 50'000;

// Only processes of this user may ask (the socket's mode says so too).
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // SO_PEERCRED gives the credentials the kernel recorded for the connecting process; a failed
    // query counts as a foreign peer.
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    // Closing the descriptor releases the flock, so the next start can become primary.
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::standardFolder() { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }

QString SingleInstance::lockPath() const { return QDir(folder_).filePath(QStringLiteral("quillory.lock")); }

QString SingleInstance::socketPath() const { return QDir(folder_).filePath(QStringLiteral("quillory.socket")); }

QByteArray SingleInstance::showRequest() { return QByteArrayLiteral("show\n"); }

bool SingleInstance::isListening() const { return server_ && server_->isListening(); }

bool SingleInstance::tryLock() {
    // The file is opened once and kept, so retries while replacing only repeat the flock;
    // O_NOFOLLOW refuses a symlink at the lock path.
    if (lockFd_ < 0) {
        // Close-on-exec: an instance started from this one (a reopen) must not inherit it.
        lockFd_ = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd_ < 0) return false;
    }
    // Non-blocking exclusive lock: an interruption by a signal is retried, and any other failure
    // (EWOULDBLOCK while another holds it) reports not locked with the descriptor still open.
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

SingleInstance::Claim SingleInstance::claim(bool replacing, std::chrono::milliseconds wait) {
    bool locked = tryLock();
    // Not locked with no descriptor means open() failed, which is told apart from a lock held
    // elsewhere.
    if (!locked && lockFd_ < 0) {
        // No lock file can be made here: run alone rather than not at all.
        std::cerr << "quillory: cannot use " << lockPath().toStdString() << "; not checking for another instance\n";
        return Claim::primary;
    }
    if (!locked && replacing) {
        QElapsedTimer waited;
        waited.start();
        // With the default 15 s wait this makes up to about 300 attempts, 50 ms apart.
        while (!locked && waited.elapsed() < wait.count()) {
            usleep(pollStep);
            locked = tryLock();
        }
    }
    if (!locked) {
        ::close(lockFd_);
        lockFd_ = -1;
        return Claim::running;
    }
    // Listening starts only once the lock is held, so clearing an old socket file never removes a
    // live holder's socket.
    listen();
    return Claim::primary;
}

bool SingleInstance::handOver() { return askToShow(socketPath(), true); }

bool SingleInstance::handOverTo(const QString& socket) { return askToShow(socket, false); }

bool SingleInstance::askToShow(const QString& path, bool waitForListener) {
    QElapsedTimer waited;
    waited.start();
    // Each pass uses a fresh socket, and passes repeat only while 5 s have not passed since the
    // first one.
    while (waited.elapsed() < answerWait) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(answerWait)) {
            // handOverTo() answers no at once when nothing is listening; handOver() waits pollStep
            // and tries again.
            if (!waitForListener) return false;
            // Not listening yet: the holder is still starting.
            usleep(pollStep);
            continue;
        }
        if (!peerIsThisUser(socket)) return false;
        socket.write(showRequest());
        // A request that cannot be written ends the handover with false rather than another pass.
        if (!socket.waitForBytesWritten(answerWait)) break;
        QByteArray reply;
        // Reading stops at the first newline, at 64 bytes, or when nothing arrives within 5 s;
        // anything but exactly "shown\n" counts as a refusal.
        while (!reply.endsWith('\n') && reply.size() < longestRequest && socket.waitForReadyRead(answerWait))
            reply += socket.readAll();
        return reply == shownReply;
    }
    return false;
}

void SingleInstance::listen() {
    server_ = new QLocalServer(this);
    // UserAccessOption limits the socket to this user; the chmod after listen() also sets the
    // socket file itself to 0600.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock proves that no other instance listens: a socket file left here is stale.
    QLocalServer::removeServer(socketPath());
    // A failed listen keeps the lock, so this stays primary, but later starts cannot hand over and
    // isListening() is false.
    if (!server_->listen(socketPath())) {
        std::cerr << "quillory: cannot listen on " << socketPath().toStdString() << ": "
                  << server_->errorString().toStdString() << '\n';
        return;
    }
    ::chmod(QFile::encodeName(socketPath()).constData(), 0600);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

void SingleInstance::answer() {
    // Takes every pending connection in one call, since one newConnection may stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each socket, whether served or aborted, is deleted after it disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // Without a whole line yet, waits for more bytes, but drops a client whose
                // unterminated data exceeds 64 bytes.
                if (socket->bytesAvailable() > longestRequest) socket->abort();
                return;
            }
            const QByteArray request = socket->readLine(longestRequest);
            // Only a line equal to the show request is acted on; any other line just ends the
            // connection.
            if (request == showRequest()) {
                // Emitted before the reply is written, so directly connected handlers have run by
                // the time "shown" goes out.
                Q_EMIT showRequested();
                socket->write(shownReply);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

}  // namespace quillory
