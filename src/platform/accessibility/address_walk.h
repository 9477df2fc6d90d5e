// One reading of a browser's front page address over the accessibility bus, on the thread
// of the bus. Every call is asynchronous and times out by the request's deadline, so a
// browser that never answers holds nothing beyond it.
#pragma once

#include "core/capture/page_address_source.h"
#include "platform/accessibility/bus_walk.h"
#include "platform/accessibility/known_browsers.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace quillory::accessibility {

struct WalkRequest {
    KnownBrowser browser;
    WalkTerms terms;
    // Called at most once, on the walk's thread.
    std::function<void(PageAddressSource::Reply)> answer;
};

// Finds the accessible application of the process, its active window, and in that window
// the first showing document that names its address (else the address entry, for browsers
// that show one), walking the tree level by level.
class AddressWalk : public BusWalk {
    Q_OBJECT

public:
    AddressWalk(QDBusConnection bus, WalkRequest request, Applications& applications, QObject* parent = nullptr);

private:
    // A document or address entry met on the way, in the order of the walk.
    struct Found {
        std::size_t level = 0;
        std::size_t index = 0;
        bool document = false;
        bool showing = false;
        QString text;
    };

    void found(const std::vector<Node>& applications) override;
    void missing(bool late) override;
    void answer(PageAddressSource::Outcome outcome, const QString& text = {});
    // Answers refused ("exposes nothing"), or failed when the bus only ran out of time.
    void refuseUnlessLate(const QDBusMessage& reply);

    void greet(const Node& application);
    void listWindows(const Node& application);
    void chooseWindow(const std::vector<Node>& windows);
    void readWindow(const Node& window);
    void visitLevel(std::vector<Node> nodes);
    void visit(std::size_t index, const Node& node, int role);
    void levelCallDone();
    void finishLevel();

    WalkRequest request_;

    std::size_t depth_ = 0;
    std::size_t visited_ = 0;
    std::vector<Node> level_;
    std::vector<std::vector<Node>> childrenOf_;
    int levelCalls_ = 0;
    std::vector<Found> found_;
};

}  // namespace quillory::accessibility
