// Which objects last took the keyboard focus, from the events applications send on the
// accessibility bus once someone listens for them, as screen readers do: the latest of the
// whole bus, and the latest of each application. It registers for them with the registry on
// each connection it is given, on the bus's thread.
//
// An application may have taken the focus before it heard of the listener, or moved it to an
// object that sends nothing: what this tells is only a hint, to be checked against the object.
// What a look at the bus found with the focus before anything was heard may stand in for it
// (seed), but only an event tells that the focus was seen being set (announced). Bus names are
// reused by a new bus only: everything is forgotten at each connection.
#pragma once

#include "platform/accessibility/bus_walk.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

class QDBusMessage;

namespace quillory::accessibility {

class FocusEvents : public QObject {
    Q_OBJECT

public:
    explicit FocusEvents(QObject* parent = nullptr);

    // Listens on `bus` from now on: what an earlier connection told is forgotten.
    void listen(QDBusConnection bus);
    // Listens no more, and forgets.
    void stop(QDBusConnection bus);
    bool listening() const { return listening_; }

    // The object path of application `service` that last took the focus and has not said it
    // lost it; none when no event said so.
    std::optional<QString> focused(const QString& service) const;
    // Every application's, as focused() tells them.
    const QHash<QString, QString>& focusedByService() const { return focused_; }
    // The object that last took the focus anywhere on the bus and has not said it lost it.
    std::optional<BusWalk::Node> latest() const;

    // How many focus events were heard: a look at the bus that began at `heard()` may seed
    // its finding only when no event came meanwhile.
    std::uint64_t heard() const { return heard_; }
    // `node` has the focus, as a look begun when heard() was `since` found: it stands for the
    // latest focus unless an event came since.
    void seed(const BusWalk::Node& node, std::uint64_t since);

    // Whether `node` is the object its application last said took the focus, in an event heard
    // since, and it has not said it lost it.
    bool announced(const BusWalk::Node& node) const;

private Q_SLOTS:
    void stateChanged(const QDBusMessage& message);

private:
    void forget();

    QHash<QString, QString> focused_;
    // The applications whose entry in focused_ a look found, and no event told.
    QSet<QString> seeded_;
    std::optional<BusWalk::Node> latest_;
    std::uint64_t heard_ = 0;
    bool listening_ = false;
};

}  // namespace quillory::accessibility
