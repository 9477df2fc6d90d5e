#include "platform/accessibility/accessible_page_addresses.h"

#include "platform/accessibility/accessibility_bus.h"
#include "platform/accessibility/address_walk.h"
#include "platform/accessibility/known_browsers.h"

#include <atomic>

namespace quillory::accessibility {

struct AccessiblePageAddresses::Pending {
    std::int32_t pid = 0;
    std::string appId;
    std::vector<std::function<void(Reply)>> done;
    std::function<void()> stopTimer;
    std::shared_ptr<std::atomic<bool>> abandoned;
};

AccessiblePageAddresses::AccessiblePageAddresses() : AccessiblePageAddresses(StartTimer{}) {}

AccessiblePageAddresses::AccessiblePageAddresses(StartTimer startTimer)
    : AccessiblePageAddresses(std::make_shared<AccessibilityBus>(), std::move(startTimer)) {}

AccessiblePageAddresses::AccessiblePageAddresses(std::shared_ptr<AccessibilityBus> bus, StartTimer startTimer)
    : startTimer_(startTimer ? std::move(startTimer) : qtTimers(&context_)), bus_(std::move(bus)) {}

AccessiblePageAddresses::~AccessiblePageAddresses() {
    for (auto& [id, pending] : pending_) pending->abandoned->store(true);
    // Walks post their replies to the context: none may be posting when it goes.
    bus_->sync();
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
    const WalkTerms terms{pid, std::chrono::steady_clock::now() + limit, pending->abandoned};
    pending_.emplace(id, std::move(pending));
    pending_.at(id)->stopTimer = startTimer_(limit, [this, id] { finish(id, {Outcome::failed, {}}); });

    // Called on the bus's thread.
    auto reply = [this, id](Reply r) {
        QMetaObject::invokeMethod(&context_, [this, id, r = std::move(r)] { finish(id, r); }, Qt::QueuedConnection);
    };
    auto make = [request = WalkRequest{*browser, terms, reply}](QDBusConnection connection, Applications& applications,
                                                                QObject* parent) -> BusWalk* {
        return new AddressWalk(std::move(connection), request, applications, parent);
    };
    bus_->walk("address", terms, std::move(make), [reply](AccessibilityBus::Trouble trouble) {
        reply({trouble == AccessibilityBus::Trouble::unreachable ? Outcome::refused : Outcome::failed, {}});
    });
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
