// One reading of a browser's front page address over the accessibility bus, on the thread
// of the accessibility worker. Every call is asynchronous and times out by the request's
// deadline, so a browser that never answers holds nothing beyond it.
#pragma once

#include "core/capture/page_address_source.h"
#include "platform/accessibility/known_browsers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillory::accessibility {

struct WalkRequest {
    KnownBrowser browser;
    std::int32_t pid = 0;
    std::chrono::steady_clock::time_point deadline;
    // Set by the asker once it has its reply (in time or not): the walk then stops.
    std::shared_ptr<std::atomic<bool>> abandoned;
    // Called at most once, on the walk's thread.
    std::function<void(PageAddressSource::Reply)> answer;
};

// What the reader remembers of each application on the bus, for as long as the registry
// lists it (bus names are never reused).
struct ApplicationFacts {
    quint32 pid = 0;
    bool greeted = false;
};
using Applications = QHash<QString, ApplicationFacts>;

// Finds the accessible application of the process, its active window, and in that window
// the first showing document that names its address (else the address entry, for browsers
// that show one), walking the tree level by level.
class AddressWalk : public QObject {
    Q_OBJECT

public:
    // An accessible object: the bus name of its application and its object path.
    struct Node {
        QString service;
        QString path;
    };

    // `applications` is shared by the walks of one reader; the walk keeps it up to date and
    // must not outlive it.
    AddressWalk(QDBusConnection bus, WalkRequest request, Applications& applications, QObject* parent = nullptr);

    void start();

Q_SIGNALS:
    // Emitted once, later than the answer, when every call has come back or timed out.
    void over();

private:
    // A document or address entry met on the way, in the order of the walk.
    struct Found {
        std::size_t level = 0;
        std::size_t index = 0;
        bool document = false;
        bool showing = false;
        QString text;
    };
    using Handler = std::function<void(const QDBusMessage&)>;

    void call(const Node& node, const char* interface, const char* member, const QVariantList& arguments, Handler handle);
    void answer(PageAddressSource::Outcome outcome, const QString& text = {});
    // Answers refused ("exposes nothing"), or failed when the bus only ran out of time.
    void refuseUnlessLate(const QDBusMessage& reply);
    bool stopped();
    void retireIfOver();

    void listApplications();
    void findApplication(const std::vector<Node>& applications);
    void greet(const Node& application);
    void listWindows(const Node& application);
    void chooseWindow(const std::vector<Node>& windows);
    void readWindow(const Node& window);
    void visitLevel(std::vector<Node> nodes);
    void visit(std::size_t index, const Node& node, int role);
    void levelCallDone();
    void finishLevel();

    QDBusConnection bus_;
    WalkRequest request_;
    Applications& applications_;
    int outstanding_ = 0;
    bool answered_ = false;
    bool overSent_ = false;

    std::size_t depth_ = 0;
    std::size_t visited_ = 0;
    std::vector<Node> level_;
    std::vector<std::vector<Node>> childrenOf_;
    int levelCalls_ = 0;
    std::vector<Found> found_;
};

}  // namespace quillory::accessibility
