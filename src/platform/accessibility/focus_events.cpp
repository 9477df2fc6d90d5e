/*
 * Keeps, for each application's bus name, the object path its last focus event named, and the
 * latest focused object of the whole bus, from "focused" StateChanged signals. listen connects the
 * slot and registers for the event with the registry; stop undoes both. Both start from empty
 * state. seed lets a look at the bus stand in for the focus only while no event has come since the
 * look began, and announced tells entries set by events apart from seeded ones.
 */
#include "platform/accessibility/focus_events.h"

#include <QDBusMessage>
#include <QStringList>

namespace quillory::accessibility {
namespace {

const char* const focusedEvent = "object:state-changed:focused";

// A call to the registry about the focus event: RegisterEvent or DeregisterEvent.
QDBusMessage registryCall(const QString& member, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral(ATSPI_DBUS_NAME_REGISTRY),
                                                          QStringLiteral(ATSPI_DBUS_PATH_REGISTRY),
                                                          QStringLiteral(ATSPI_DBUS_INTERFACE_REGISTRY), member);
    message.setArguments(arguments);
    return message;
}

}  // namespace

FocusEvents::FocusEvents(QObject* parent) : QObject(parent) {}

void FocusEvents::listen(QDBusConnection bus) {
    forget();
    listening_ = true;
    bus.connect(QString(), QString(), QStringLiteral(ATSPI_DBUS_INTERFACE_EVENT_OBJECT), QStringLiteral("StateChanged"), this,
                SLOT(stateChanged(QDBusMessage)));
    // Registries before 2.48 take the event alone.
    const QString event = QLatin1String(focusedEvent);
    bus.send(registryCall(QStringLiteral("RegisterEvent"), {event, QStringList(), QString()}));
    bus.send(registryCall(QStringLiteral("RegisterEvent"), {event}));
}

void FocusEvents::stop(QDBusConnection bus) {
    if (!listening_) return;
    listening_ = false;
    bus.disconnect(QString(), QString(), QStringLiteral(ATSPI_DBUS_INTERFACE_EVENT_OBJECT), QStringLiteral("StateChanged"), this,
                   SLOT(stateChanged(QDBusMessage)));
    bus.send(registryCall(QStringLiteral("DeregisterEvent"), {QLatin1String(focusedEvent)}));
    forget();
}

void FocusEvents::forget() {
    focused_.clear();
    seeded_.clear();
    latest_.reset();
}

std::optional<QString> FocusEvents::focused(const QString& service) const {
    const auto found = focused_.constFind(service);
    if (found == focused_.constEnd()) return std::nullopt;
    return *found;
}

std::optional<BusWalk::Node> FocusEvents::latest() const { return latest_; }

void FocusEvents::seed(const BusWalk::Node& node, std::uint64_t since) {
    // A look begun at heard() == 5 seeds nothing once an event has made it 6, so the event's
    // finding stands.
    if (!listening_ || heard_ != since) return;
    focused_.insert(node.service, node.path);
    seeded_.insert(node.service);
    latest_ = node;
}

bool FocusEvents::announced(const BusWalk::Node& node) const {
    // A seeded entry never counts, even when its path matches; only a later event for that service
    // clears it from seeded_.
    return !seeded_.contains(node.service) && focused_.value(node.service) == node.path;
}

void FocusEvents::stateChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The first argument is the state name and the second is its new value; heard_ counts both
    // gains and losses of the focus.
    if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("focused")) return;
    ++heard_;
    const QString service = message.service();
    if (arguments.at(1).toInt() != 0) {
        focused_.insert(service, message.path());
        seeded_.remove(service);
        latest_ = BusWalk::Node{service, message.path()};
    } else {
        // A loss removes the entry only when it names the recorded path, so a late loss from an
        // object that already handed the focus on keeps the newer entry.
        if (focused_.value(service) == message.path()) {
            focused_.remove(service);
            seeded_.remove(service);
        }
        if (latest_ && latest_->service == service && latest_->path == message.path()) latest_.reset();
    }
}

}  // namespace quillory::accessibility
