#include "platform/accessibility/accessible_page_addresses.h"

#include "platform/accessibility/address_walk.h"
#include "platform/accessibility/known_browsers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace quillory::accessibility {

// Lives on the reading thread: keeps the connection to the accessibility bus and one walk
// per browser process.
class AccessibilityWorker : public QObject {
public:
    explicit AccessibilityWorker(QString connectionName) : connectionName_(std::move(connectionName)) {}

    ~AccessibilityWorker() override {
        qDeleteAll(children());
        if (bus_) QDBusConnection::disconnectFromBus(connectionName_);
    }

    void read(WalkRequest request) {
        if (request.abandoned->load()) return;
        if (walks_.contains(request.pid)) return request.answer({PageAddressSource::Outcome::failed, {}});
        if (const auto trouble = ensureBus(request.deadline)) return request.answer({*trouble, {}});
        const std::int32_t pid = request.pid;
        auto* walk = new AddressWalk(*bus_, std::move(request), applications_, this);
        walks_.insert(pid, walk);
        QObject::connect(walk, &AddressWalk::over, this, [this, pid, walk] {
            walks_.remove(pid);
            walk->deleteLater();
        });
        walk->start();
    }

private:
    // Connects to the accessibility bus unless connected; the outcome that answers the
    // request when that is not possible.
    std::optional<PageAddressSource::Outcome> ensureBus(std::chrono::steady_clock::time_point deadline) {
        if (bus_ && bus_->isConnected()) return std::nullopt;
        if (bus_) {
            QDBusConnection::disconnectFromBus(connectionName_);
            bus_.reset();
        }
        QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
        if (address.isEmpty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return PageAddressSource::Outcome::failed;
            QDBusConnection session = QDBusConnection::sessionBus();
            if (!session.isConnected()) return PageAddressSource::Outcome::refused;
            const auto message = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
            const QDBusMessage reply = session.call(message, QDBus::Block, static_cast<int>(left.count()));
            if (reply.type() != QDBusMessage::ReplyMessage) {
                return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
                           ? PageAddressSource::Outcome::failed
                           : PageAddressSource::Outcome::refused;
            }
            address = reply.arguments().value(0).toString();
        }
        if (address.isEmpty()) return PageAddressSource::Outcome::refused;
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(connectionName_);
            return PageAddressSource::Outcome::refused;
        }
        bus_ = bus;
        return std::nullopt;
    }

    QString connectionName_;
    std::optional<QDBusConnection> bus_;
    Applications applications_;
    QHash<std::int32_t, AddressWalk*> walks_;
};

struct AccessiblePageAddresses::Pending {
    std::int32_t pid = 0;
    std::string appId;
    std::vector<std::function<void(Reply)>> done;
    std::function<void()> stopTimer;
    std::shared_ptr<std::atomic<bool>> abandoned;
};

namespace {

AccessiblePageAddresses::StartTimer qtTimers(QObject* context) {
    return [context](std::chrono::milliseconds delay, std::function<void()> fire) -> std::function<void()> {
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, context, [timer, fire = std::move(fire)] {
            timer->deleteLater();
            fire();
        });
        timer->start(delay);
        return [guard = QPointer<QTimer>(timer)] {
            if (!guard) return;
            guard->stop();
            guard->deleteLater();
        };
    };
}

}  // namespace

AccessiblePageAddresses::AccessiblePageAddresses() : AccessiblePageAddresses(StartTimer{}) {}

AccessiblePageAddresses::AccessiblePageAddresses(StartTimer startTimer)
    : startTimer_(startTimer ? std::move(startTimer) : qtTimers(&context_)) {
    thread_.setObjectName(QStringLiteral("Page addresses"));
    worker_ = new AccessibilityWorker(QStringLiteral("quillory-accessibility-%1").arg(reinterpret_cast<quintptr>(this)));
    worker_->moveToThread(&thread_);
    thread_.start();
}

AccessiblePageAddresses::~AccessiblePageAddresses() {
    for (auto& [id, pending] : pending_) pending->abandoned->store(true);
    // The worker posts replies to the context: stop it before the context goes.
    QMetaObject::invokeMethod(worker_, [worker = worker_] { delete worker; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    for (auto& [id, pending] : pending_) {
        if (pending->stopTimer) pending->stopTimer();
    }
}

bool AccessiblePageAddresses::knows(std::string_view appId) const { return knownBrowser(appId) != nullptr; }

void AccessiblePageAddresses::request(const std::string& appId, std::int32_t pid, std::function<void(Reply)> done) {
    const KnownBrowser* browser = knownBrowser(appId);
    if (!browser || pid <= 0) {
        QMetaObject::invokeMethod(&context_, [done = std::move(done)] { done({Outcome::failed, {}}); }, Qt::QueuedConnection);
        return;
    }
    for (auto& [id, pending] : pending_) {
        if (pending->pid == pid && pending->appId == appId) {
            pending->done.push_back(std::move(done));
            return;
        }
    }

    const std::uint64_t id = ++lastId_;
    auto pending = std::make_unique<Pending>();
    pending->pid = pid;
    pending->appId = appId;
    pending->done.push_back(std::move(done));
    pending->abandoned = std::make_shared<std::atomic<bool>>(false);
    auto abandoned = pending->abandoned;
    pending_.emplace(id, std::move(pending));
    pending_.at(id)->stopTimer = startTimer_(limit, [this, id] { finish(id, {Outcome::failed, {}}); });

    WalkRequest walk{*browser, pid, std::chrono::steady_clock::now() + limit, abandoned,
                     [this, id](Reply reply) {
                         QMetaObject::invokeMethod(&context_, [this, id, reply = std::move(reply)] { finish(id, reply); },
                                                   Qt::QueuedConnection);
                     }};
    QMetaObject::invokeMethod(worker_, [worker = worker_, walk = std::move(walk)]() mutable { worker->read(std::move(walk)); },
                              Qt::QueuedConnection);
}

void AccessiblePageAddresses::finish(std::uint64_t id, const Reply& reply) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    const std::unique_ptr<Pending> pending = std::move(found->second);
    pending_.erase(found);
    pending->abandoned->store(true);
    if (pending->stopTimer) pending->stopTimer();
    for (const auto& done : pending->done) done(reply);
}

}  // namespace quillory::accessibility
