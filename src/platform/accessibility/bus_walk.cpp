#include "platform/accessibility/bus_walk.h"

#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace quillory::accessibility {
namespace {

const char* const busDriver = "org.freedesktop.DBus";

// A call's own timeout runs past the request's deadline, so that the asker's timer, not a
// NoReply racing it, answers a request that is late.
constexpr std::chrono::milliseconds pastTheDeadline{500};

}  // namespace

bool timedOut(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           name == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

bool notThere(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
           name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
           name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
           name == QLatin1String("org.freedesktop.DBus.Error.NotSupported");
}

bool isReply(const QDBusMessage& reply, const char* signature) {
    return reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String(signature);
}

std::optional<QList<AccessibleReference>> referencesIn(const QDBusMessage& reply) {
    if (!isReply(reply, "a(so)")) return std::nullopt;
    return qdbus_cast<QList<AccessibleReference>>(reply.arguments().at(0));
}

std::optional<AccessibleReference> referenceIn(const QDBusMessage& reply) {
    if (!isReply(reply, "v")) return std::nullopt;
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(so)")) return std::nullopt;
    return qdbus_cast<AccessibleReference>(argument);
}

bool hasState(const QDBusMessage& reply, AtspiStateType state) {
    if (!isReply(reply, "au")) return false;
    const auto words = qdbus_cast<QList<quint32>>(reply.arguments().at(0));
    const auto word = static_cast<qsizetype>(state / 32);
    return word < words.size() && (words[word] >> (state % 32)) & 1u;
}

std::vector<BusWalk::Node> nodesIn(const QList<AccessibleReference>& references, const QString& parentService,
                                   std::size_t limit) {
    std::vector<BusWalk::Node> nodes;
    for (const auto& reference : references) {
        if (nodes.size() == limit) break;
        if (reference.path.path() == QLatin1String(ATSPI_DBUS_PATH_NULL)) continue;
        nodes.push_back({reference.service.isEmpty() ? parentService : reference.service, reference.path.path()});
    }
    return nodes;
}

BusWalk::BusWalk(QDBusConnection bus, WalkTerms terms, Applications& applications, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), terms_(std::move(terms)), applications_(applications) {
    registerAccessibleTypes();
}

void BusWalk::start() {
    if (listsApplications()) listApplications();
    began();
    retireIfOver();
}

void BusWalk::call(const Node& node, const char* interface, const char* member, const QVariantList& arguments,
                   Handler handle) {
    if (stopped()) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(terms_.deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        missing(true);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, QLatin1String(interface), QLatin1String(member));
    message.setArguments(arguments);
    ++outstanding_;
    const auto reply = [this, handle = std::move(handle)](const QDBusMessage& answer) {
        --outstanding_;
        if (!stopped()) handle(answer);
        retireIfOver();
    };
    if (const std::optional<QString> error = fault_ ? fault_(message) : std::nullopt) {
        const QDBusMessage answer = message.createErrorReply(*error, QStringLiteral("failed as the test asked"));
        QMetaObject::invokeMethod(this, [reply, answer] { reply(answer); }, Qt::QueuedConnection);
        return;
    }
    const auto timeout = static_cast<int>((left + pastTheDeadline).count());
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, timeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, reply] {
        watcher->deleteLater();
        reply(watcher->reply());
    });
}

bool BusWalk::settle() {
    if (answered_) return false;
    answered_ = true;
    return !terms_.abandoned->load();
}

bool BusWalk::stopped() {
    if (!answered_ && terms_.abandoned->load()) answered_ = true;
    return answered_;
}

void BusWalk::retireIfOver() {
    if (!stopped() || outstanding_ > 0 || overSent_) return;
    overSent_ = true;
    QMetaObject::invokeMethod(this, &BusWalk::over, Qt::QueuedConnection);
}

// The registry lists every application that shows itself on the bus.
void BusWalk::listApplications() {
    const Node registry{QStringLiteral(ATSPI_DBUS_NAME_REGISTRY), QStringLiteral(ATSPI_DBUS_PATH_ROOT)};
    call(registry, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren", {}, [this](const QDBusMessage& reply) {
        const auto children = referencesIn(reply);
        if (!children) return timedOut(reply) ? missing(true) : listFailed();
        std::vector<Node> applications;
        for (const auto& child : *children) {
            if (!child.service.isEmpty()) applications.push_back({child.service, child.path.path()});
        }
        listed(applications);
    });
}

// The application whose connection belongs to the process.
void BusWalk::findApplication(const std::vector<Node>& applications) {
    Applications listed;
    for (const auto& application : applications) {
        if (applications_.contains(application.service)) listed.insert(application.service, applications_.value(application.service));
    }
    applications_ = listed;

    auto pick = [this, applications] {
        std::vector<Node> own;
        for (const auto& application : applications) {
            const auto known = applications_.constFind(application.service);
            if (known != applications_.constEnd() && known->pid == static_cast<quint32>(terms_.pid)) own.push_back(application);
        }
        if (own.empty()) return missing(false);
        found(own);
    };

    auto unknown = std::make_shared<int>(0);
    for (const auto& application : applications) {
        if (!applications_.contains(application.service)) ++*unknown;
    }
    if (*unknown == 0) return pick();
    const Node driver{QLatin1String(busDriver), QStringLiteral("/org/freedesktop/DBus")};
    for (const auto& application : applications) {
        if (applications_.contains(application.service)) continue;
        const QString service = application.service;
        call(driver, busDriver, "GetConnectionUnixProcessID", {service}, [this, service, unknown, pick](const QDBusMessage& reply) {
            if (isReply(reply, "u")) {
                applications_.insert(service, {reply.arguments().at(0).toUInt(), false});
            } else if (!notThere(reply) && reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
                // An application that left meanwhile has no process; one that could not be told
                // may be the process's own.
                someProcessUnknown_ = true;
            }
            if (--*unknown == 0) pick();
        });
    }
}

}  // namespace quillory::accessibility
