// logind on the private system bus that scripts/with-session-bus starts: the manager object,
// which tells a process which session it belongs to and hands out inhibitors, and the session
// objects with their properties. A test owns org.freedesktop.login1 on that bus, registers
// this object at /org/freedesktop/login1 (with sub-paths) and emits logind's signals itself.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillory::testing {

// A connection of its own to the bus whose address is in `variable`.
inline QDBusConnection busFrom(const char* variable, const QString& name) {
    return QDBusConnection::connectToBus(qEnvironmentVariable(variable), name);
}

// The session logind says this process belongs to (when asked by its pid).
inline const QString logindSessionPath = QStringLiteral("/org/freedesktop/login1/session/_32");

class FakeLogind : public QDBusVirtualObject {
public:
    bool answersByPid = true;
    bool lockedHint = false;
    bool active = true;
    // Each inhibitor handed out, as the arguments it was asked with and logind's end of it:
    // the inhibitor is released once that end reads end-of-file.
    struct Inhibitor {
        QStringList arguments;
        int ours = -1;
    };
    std::vector<Inhibitor> inhibitors;

    ~FakeLogind() override {
        for (const auto& i : inhibitors) ::close(i.ours);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == "GetSessionByPID" && answersByPid) {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(logindSessionPath))));
        } else if (message.member() == "GetSession") {
            const QString id = message.arguments().value(0).toString();
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath("/org/freedesktop/login1/session/_3" + id))));
        } else if (message.member() == "GetAll" && message.path().startsWith("/org/freedesktop/login1/session/")) {
            const QVariantMap values{{"LockedHint", lockedHint}, {"Active", active}, {"IdleHint", false}};
            connection.send(message.createReply(QVariant::fromValue(values)));
        } else if (message.member() == "Inhibit") {
            int ends[2];
            ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
            QStringList arguments;
            for (const QVariant& a : message.arguments()) arguments << a.toString();
            inhibitors.push_back({arguments, ends[0]});
            connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
            ::close(ends[1]);
        } else {
            connection.send(message.createErrorReply("org.freedesktop.login1.NoSessionForPID", "no session"));
        }
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // Whether the inhibitor has been let go (its other end closed).
    static bool released(const Inhibitor& inhibitor) {
        pollfd hangUp{inhibitor.ours, POLLIN, 0};
        if (::poll(&hangUp, 1, 0) != 1) return false;
        char byte;
        return ::recv(inhibitor.ours, &byte, 1, MSG_DONTWAIT) == 0;
    }
};

}  // namespace quillory::testing
