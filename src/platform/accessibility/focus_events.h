// Which objects last took the keyboard focus, from the events applications send on the
// accessibility bus once someone listens for them, as screen readers do: the latest of the
// whole bus, and the latest of each application. It registers for them with the registry on
// each connection it is given, on the bus's thread.
//
// An application may have taken the focus before it heard of the listener, or moved it to an
// object that sends nothing: what this tells is only a hint, to be checked against the object.
// Bus names are never reused, so an application that left keeps its entry harmlessly.
#pragma once

#include "platform/accessibility/bus_walk.h"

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
    explicit FocusEvents(QObject* parent = nullptr);

    // Listens on `bus` from now on: what an earlier connection told is forgotten.
    void listen(QDBusConnection bus);

    // The object path of application `service` that last took the focus and has not said it
    // lost it; none when no event said so.
    std::optional<QString> focused(const QString& service) const;
    // The object that last took the focus anywhere on the bus and has not said it lost it.
    std::optional<BusWalk::Node> latest() const;

private Q_SLOTS:
    void stateChanged(const QDBusMessage& message);

private:
    QHash<QString, QString> focused_;
    std::optional<BusWalk::Node> latest_;
};

}  // namespace quillory::accessibility
