#include "platform/accessibility/accessibility_bus.h"

#include "core/capture/password_field_source.h"
#include "platform/accessibility/focus_events.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QPair>

#include <atomic>
#include <memory>
#include <optional>

namespace quillory::accessibility {
namespace {

// A sweep has longer than a question: nobody waits for it.
constexpr std::chrono::milliseconds sweepTime = PasswordFieldSource::limit * 3;

}  // namespace

// Lives on the bus's thread: keeps the connection, what is known of the applications on the
// bus, and the walks under way.
class AccessibilityBus::Worker : public QObject {
public:
    Worker(QString connectionName, BusWalk::Fault fault)
        : connectionName_(std::move(connectionName)), fault_(std::move(fault)), focusEvents_(new FocusEvents(this)) {}

    ~Worker() override {
        if (sweepAbandoned_) sweepAbandoned_->store(true);
        qDeleteAll(children());
        if (bus_) QDBusConnection::disconnectFromBus(connectionName_);
    }

    void walk(const QString& kind, const QString& key, const WalkTerms& terms, const Make& make,
              const std::function<void(Trouble)>& fail) {
        if (terms.abandoned->load()) return;
        const Key walkKey{kind, key};
        std::optional<Trouble> trouble;
        if (walks_.contains(walkKey)) {
            trouble = Trouble::busy;
        } else {
            trouble = ensureBus(terms.deadline);
        }
        if (trouble) {
            if (!terms.abandoned->load()) fail(*trouble);
            return;
        }
        start(walkKey, make);
    }

    void follow(const MakeSweep& sweep) {
        sweep_ = sweep;
        if (ensureBus(std::chrono::steady_clock::now() + PasswordFieldSource::limit)) return;
        // A connection made before may have stopped listening when the focus was last followed.
        if (!focusEvents_->listening()) focusEvents_->listen(*bus_);
        startSweep();
    }

    void unfollow() {
        sweep_ = nullptr;
        if (sweepAbandoned_) sweepAbandoned_->store(true);
        if (bus_) focusEvents_->stop(*bus_);
    }

    FocusEvents* focusEvents() const { return focusEvents_; }

private:
    using Key = QPair<QString, QString>;

    void start(const Key& key, const Make& make) {
        BusWalk* walk = make(*bus_, applications_, this);
        walk->setFault(fault_);
        walks_.insert(key, walk);
        QObject::connect(walk, &BusWalk::over, this, [this, key, walk] {
            walks_.remove(key);
            walk->deleteLater();
        });
        walk->start();
    }

    void startSweep() {
        if (!sweep_) return;
        const Key key{QStringLiteral("sweep"), QString()};
        if (walks_.contains(key)) return;
        if (sweepAbandoned_) sweepAbandoned_->store(true);
        sweepAbandoned_ = std::make_shared<std::atomic<bool>>(false);
        const WalkTerms terms{0, std::chrono::steady_clock::now() + sweepTime, sweepAbandoned_};
        start(key, [make = sweep_, terms](QDBusConnection bus, Applications& applications, QObject* parent) {
            return make(std::move(bus), applications, parent, terms);
        });
    }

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
        // A bus started anew hands out the names of the old one again, to other applications.
        applications_.clear();
        focusEvents_->listen(bus);
        startSweep();
        return std::nullopt;
    }

    QString connectionName_;
    BusWalk::Fault fault_;
    std::optional<QDBusConnection> bus_;
    Applications applications_;
    QHash<Key, BusWalk*> walks_;
    MakeSweep sweep_;
    std::shared_ptr<std::atomic<bool>> sweepAbandoned_;
    // A child for the worker's whole life, so that walks of an earlier connection that still
    // hold it read what the current one heard.
    FocusEvents* focusEvents_;
};

AccessibilityBus::AccessibilityBus(BusWalk::Fault fault) {
    thread_.setObjectName(QStringLiteral("Accessibility"));
    worker_ = new Worker(QStringLiteral("quillory-accessibility-%1").arg(reinterpret_cast<quintptr>(this)), std::move(fault));
    worker_->moveToThread(&thread_);
    thread_.start();
}

AccessibilityBus::~AccessibilityBus() {
    QMetaObject::invokeMethod(worker_, [worker = worker_] { delete worker; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void AccessibilityBus::walk(std::string kind, std::string key, const WalkTerms& terms, Make make,
                            std::function<void(Trouble)> fail) {
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, kind = QString::fromStdString(kind), key = QString::fromStdString(key), terms, make = std::move(make),
         fail = std::move(fail)] { worker->walk(kind, key, terms, make, fail); },
        Qt::QueuedConnection);
}

void AccessibilityBus::walk(std::string kind, const WalkTerms& terms, Make make, std::function<void(Trouble)> fail) {
    walk(std::move(kind), std::to_string(terms.pid), terms, std::move(make), std::move(fail));
}

void AccessibilityBus::follow(MakeSweep sweep) {
    QMetaObject::invokeMethod(worker_, [worker = worker_, sweep = std::move(sweep)] { worker->follow(sweep); },
                              Qt::QueuedConnection);
}

void AccessibilityBus::unfollow() {
    QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->unfollow(); }, Qt::QueuedConnection);
}

FocusEvents* AccessibilityBus::focusEvents() const { return worker_->focusEvents(); }

void AccessibilityBus::sync() {
    QMetaObject::invokeMethod(worker_, [] {}, Qt::BlockingQueuedConnection);
}

}  // namespace quillory::accessibility
