#include "core/capture/inactivity_monitor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quillory;

namespace {

struct Heard {
    std::vector<InactivityEvent::Case> events;
    std::vector<ReturnEvent::Case> returns;
};

std::unique_ptr<InactivityMonitor> monitorWith(const std::shared_ptr<NotificationCentre>& workspace,
                                               const std::shared_ptr<NotificationCentre>& distributed, Heard& heard,
                                               bool withReturn = true) {
    auto onReturn = withReturn ? std::function<void(ReturnEvent)>([&](ReturnEvent e) { heard.returns.push_back(e.value()); })
                               : std::function<void(ReturnEvent)>();
    return std::make_unique<InactivityMonitor>(
        workspace, distributed, [&](InactivityEvent e) { heard.events.push_back(e.value()); }, onReturn);
}

// A centre that hands every observer whatever name it is asked to deliver, as a system
// centre that delivers under an unexpected name would.
class LooseCentre : public NotificationCentre {
public:
    Token addObserver(const std::string&, Observer observer) override {
        observers_.emplace_back(next_, std::move(observer));
        return next_++;
    }
    void removeObserver(Token token) override { std::erase_if(observers_, [&](auto& o) { return o.first == token; }); }
    void deliver(const std::string& name) {
        for (auto& o : observers_) o.second(name);
    }

private:
    std::vector<std::pair<Token, Observer>> observers_;
    Token next_ = 1;
};

}  // namespace

TEST(InactivityEvents, NamesCentresAndStatuses) {
    std::vector<std::string_view> names;
    for (const auto e : InactivityEvent::allCases) names.push_back(InactivityEvent(e).name());
    for (const auto e : ReturnEvent::allCases) names.push_back(ReturnEvent(e).name());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "every event has its own name";

    EXPECT_FALSE(InactivityEvent(InactivityEvent::sleep).isDistributed());
    EXPECT_FALSE(InactivityEvent(InactivityEvent::sessionResigned).isDistributed());
    EXPECT_TRUE(InactivityEvent(InactivityEvent::screenLocked).isDistributed());
    EXPECT_TRUE(ReturnEvent(ReturnEvent::screenUnlocked).isDistributed());
    EXPECT_FALSE(ReturnEvent(ReturnEvent::screensWake).isDistributed());
    EXPECT_EQ(InactivityEvent(InactivityEvent::sleep).status(), "Paused when your computer went to sleep");
    EXPECT_EQ(InactivityEvent(InactivityEvent::sessionResigned).status(), "Paused when your session became inactive");
    EXPECT_EQ(InactivityEvent(InactivityEvent::screenLocked).status(), "Paused when the screen locked");
}

TEST(InactivityMonitor, EachNotificationReachesItsCallback) {
    auto workspace = std::make_shared<LocalNotificationCentre>();
    auto distributed = std::make_shared<LocalNotificationCentre>();
    Heard heard;
    const auto monitor = monitorWith(workspace, distributed, heard);

    for (const auto e : InactivityEvent::allCases) {
        const InactivityEvent event(e);
        (event.isDistributed() ? distributed : workspace)->post(std::string(event.name()));
        // Posted to the wrong centre, a name means nothing.
        (event.isDistributed() ? workspace : distributed)->post(std::string(event.name()));
    }
    for (const auto e : ReturnEvent::allCases) {
        const ReturnEvent event(e);
        (event.isDistributed() ? distributed : workspace)->post(std::string(event.name()));
        (event.isDistributed() ? workspace : distributed)->post(std::string(event.name()));
    }
    workspace->post("SomethingElse");
    EXPECT_EQ(heard.events, (std::vector<InactivityEvent::Case>{InactivityEvent::sleep, InactivityEvent::sessionResigned,
                                                                InactivityEvent::screenLocked}));
    EXPECT_EQ(heard.returns, (std::vector<ReturnEvent::Case>{ReturnEvent::wake, ReturnEvent::sessionActive,
                                                             ReturnEvent::screenUnlocked, ReturnEvent::screensWake}));
}

TEST(InactivityMonitor, ObservesReturnsOnlyWithAReturnCallback) {
    auto workspace = std::make_shared<LocalNotificationCentre>();
    auto distributed = std::make_shared<LocalNotificationCentre>();
    auto observed = [&] {
        std::size_t n = 0;
        for (const auto e : InactivityEvent::allCases) n += workspace->observers(std::string(InactivityEvent(e).name())) + distributed->observers(std::string(InactivityEvent(e).name()));
        for (const auto e : ReturnEvent::allCases) n += workspace->observers(std::string(ReturnEvent(e).name())) + distributed->observers(std::string(ReturnEvent(e).name()));
        return n;
    };
    Heard heard;
    {
        const auto monitor = monitorWith(workspace, distributed, heard, false);
        EXPECT_EQ(observed(), 3u);
        workspace->post(std::string(ReturnEvent(ReturnEvent::wake).name()));
        distributed->post(std::string(ReturnEvent(ReturnEvent::screenUnlocked).name()));
    }
    EXPECT_EQ(observed(), 0u);
    {
        const auto monitor = monitorWith(workspace, distributed, heard);
        EXPECT_EQ(observed(), 7u);
    }
    EXPECT_EQ(observed(), 0u);
    EXPECT_TRUE(heard.returns.empty());
}

TEST(InactivityMonitor, DistributedNamesAreCheckedOnReceipt) {
    auto workspace = std::make_shared<LocalNotificationCentre>();
    auto distributed = std::make_shared<LooseCentre>();
    Heard heard;
    const auto monitor = monitorWith(workspace, distributed, heard);
    distributed->deliver("SomethingUnrelated");
    EXPECT_TRUE(heard.events.empty());
    EXPECT_TRUE(heard.returns.empty());
    // The receiving end goes by the name delivered, whichever registration it reached.
    distributed->deliver(std::string(InactivityEvent(InactivityEvent::sleep).name()));
    EXPECT_EQ(heard.events.size(), 2u);  // both distributed registrations heard it
    EXPECT_EQ(heard.events.front(), InactivityEvent::sleep);
}

TEST(InactivityMonitor, NothingArrivesAfterRelease) {
    auto workspace = std::make_shared<LocalNotificationCentre>();
    auto distributed = std::make_shared<LocalNotificationCentre>();
    Heard heard;
    monitorWith(workspace, distributed, heard).reset();
    workspace->post(std::string(InactivityEvent(InactivityEvent::sleep).name()));
    distributed->post(std::string(InactivityEvent(InactivityEvent::screenLocked).name()));
    EXPECT_TRUE(heard.events.empty());
}

TEST(LocalNotificationCentre, RemovalWaitsForACallInProgress) {
    LocalNotificationCentre centre;
    std::atomic<bool> entered{false}, left{false};
    const auto token = centre.addObserver("n", [&](const std::string&) {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = true;
    });
    std::thread poster([&] { centre.post("n"); });
    while (!entered) std::this_thread::yield();
    centre.removeObserver(token);
    EXPECT_TRUE(left) << "removal returned while the observer was still running";
    poster.join();
    centre.post("n");  // no longer observed
}

TEST(LocalNotificationCentre, AnObserverMayRemoveItselfAndOthers) {
    LocalNotificationCentre centre;
    int firstCalls = 0, secondCalls = 0;
    NotificationCentre::Token first = 0, second = 0;
    first = centre.addObserver("n", [&](const std::string&) {
        ++firstCalls;
        centre.removeObserver(first);
        centre.removeObserver(second);
    });
    second = centre.addObserver("n", [&](const std::string&) { ++secondCalls; });
    centre.post("n");
    centre.post("n");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}
