// Which object of each application last took the keyboard focus, from the events applications
// send on the accessibility bus once someone listens for them, as screen readers do. It
// registers for them with the registry as it is made, on the bus's thread.
//
// An application may have taken the focus before it heard of the listener, or moved it to an
// object that sends nothing: what this tells is only a hint, to be checked against the object.
// Bus names are never reused, so an application that left keeps its entry harmlessly.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class QDBusMessage;

namespace quillory::accessibility {

class FocusEvents : public QObject {
    Q_OBJECT

public:
    explicit FocusEvents(QDBusConnection bus, QObject* parent = nullptr);

    // The object path of application `service` that last took the focus and has not said it
    // lost it; none when no event said so.
    std::optional<QString> focused(const QString& service) const;

private Q_SLOTS:
    void stateChanged(const QDBusMessage& message);

private:
    QHash<QString, QString> focused_;
};

}  // namespace quillory::accessibility
