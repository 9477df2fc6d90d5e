#include "platform/accessibility/accessibility_bus.h"

#include "platform/accessibility/focus_events.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QPair>

#include <optional>

namespace quillory::accessibility {

// Lives on the bus's thread: keeps the connection, what is known of the applications on the
// bus, and the walks under way.
class AccessibilityBus::Worker : public QObject {
public:
    explicit Worker(QString connectionName)
        : connectionName_(std::move(connectionName)), focusEvents_(new FocusEvents(this)) {}

    ~Worker() override {
        qDeleteAll(children());
        if (bus_) QDBusConnection::disconnectFromBus(connectionName_);
    }

    void walk(const QString& kind, const WalkTerms& terms, const Make& make, const std::function<void(Trouble)>& fail) {
        if (terms.abandoned->load()) return;
        const Key key{kind, terms.pid};
        std::optional<Trouble> trouble;
        if (walks_.contains(key)) {
            trouble = Trouble::busy;
        } else {
            trouble = ensureBus(terms.deadline);
        }
        if (trouble) {
            if (!terms.abandoned->load()) fail(*trouble);
            return;
        }
        BusWalk* walk = make(*bus_, applications_, this);
        walks_.insert(key, walk);
        QObject::connect(walk, &BusWalk::over, this, [this, key, walk] {
            walks_.remove(key);
            walk->deleteLater();
        });
        walk->start();
    }

    FocusEvents* focusEvents() const { return focusEvents_; }

private:
    using Key = QPair<QString, std::int32_t>;

    // Connects to the accessibility bus unless connected; the trouble when that is not possible.
    std::optional<Trouble> ensureBus(std::chrono::steady_clock::time_point deadline) {
        if (bus_ && bus_->isConnected()) return std::nullopt;
        if (bus_) {
            QDBusConnection::disconnectFromBus(connectionName_);
            bus_.reset();
        }
        QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
        if (address.isEmpty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return Trouble::late;
            QDBusConnection session = QDBusConnection::sessionBus();
            if (!session.isConnected()) return Trouble::unreachable;
            const auto message = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
            const QDBusMessage reply = session.call(message, QDBus::Block, static_cast<int>(left.count()));
            if (reply.type() != QDBusMessage::ReplyMessage) {
                return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ? Trouble::late
                                                                                                   : Trouble::unreachable;
            }
            address = reply.arguments().value(0).toString();
        }
        if (address.isEmpty()) return Trouble::unreachable;
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(connectionName_);
            return Trouble::unreachable;
        }
        bus_ = bus;
        focusEvents_->listen(bus);
        return std::nullopt;
    }

    QString connectionName_;
    std::optional<QDBusConnection> bus_;
    Applications applications_;
    QHash<Key, BusWalk*> walks_;
    // A child for the worker's whole life, so that walks of an earlier connection that still
    // hold it read what the current one heard.
    FocusEvents* focusEvents_;
};

AccessibilityBus::AccessibilityBus() {
    thread_.setObjectName(QStringLiteral("Accessibility"));
    worker_ = new Worker(QStringLiteral("quillory-accessibility-%1").arg(reinterpret_cast<quintptr>(this)));
    worker_->moveToThread(&thread_);
    thread_.start();
}

AccessibilityBus::~AccessibilityBus() {
    QMetaObject::invokeMethod(worker_, [worker = worker_] { delete worker; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void AccessibilityBus::walk(std::string kind, const WalkTerms& terms, Make make, std::function<void(Trouble)> fail) {
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, kind = QString::fromStdString(kind), terms, make = std::move(make), fail = std::move(fail)] {
            worker->walk(kind, terms, make, fail);
        },
        Qt::QueuedConnection);
}

FocusEvents* AccessibilityBus::focusEvents() const { return worker_->focusEvents(); }

void AccessibilityBus::sync() {
    QMetaObject::invokeMethod(worker_, [] {}, Qt::BlockingQueuedConnection);
}

}  // namespace quillory::accessibility
