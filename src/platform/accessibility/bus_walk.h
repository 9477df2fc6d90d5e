// One reading of an application on the accessibility bus, on the thread of the bus
// (accessibility_bus.h): finds the accessible applications of a process, then goes on from
// them. Every call is asynchronous and times out a little after the request's deadline (the
// asker's own timer answers first), so an application that never answers holds nothing beyond
// it. Nothing read from an application is run or passed on: only the bus names and object paths
// the bus itself lists are addressed, with fixed method calls.
#pragma once

#include "platform/accessibility/accessible_reference.h"

#include <atspi/atspi-constants.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillory::accessibility {

// What the readers remember of each application on the bus, for as long as the registry lists
// it on one connection (a bus started anew hands out the same names again).
struct ApplicationFacts {
    quint32 pid = 0;
    bool greeted = false;
};
using Applications = QHash<QString, ApplicationFacts>;

// What every walk is asked with.
struct WalkTerms {
    std::int32_t pid = 0;
    std::chrono::steady_clock::time_point deadline;
    // Set by the asker once it has its reply (in time or not): the walk then stops.
    std::shared_ptr<std::atomic<bool>> abandoned;
};

class BusWalk : public QObject {
    Q_OBJECT

public:
    // An accessible object: the bus name of its application and its object path.
    struct Node {
        QString service;
        QString path;
    };

    // `applications` is shared by the walks of one bus; the walk keeps it up to date and must
    // not outlive it.
    BusWalk(QDBusConnection bus, WalkTerms terms, Applications& applications, QObject* parent = nullptr);

    void start();

    // Tests: the error a call is answered with instead of being sent; none sends it.
    using Fault = std::function<std::optional<QString>(const QDBusMessage& call)>;
    void setFault(Fault fault) { fault_ = std::move(fault); }

Q_SIGNALS:
    // Emitted once, later than the answer, when every call has come back or timed out.
    void over();

protected:
    using Handler = std::function<void(const QDBusMessage&)>;

    void call(const Node& node, const char* interface, const char* member, const QVariantList& arguments, Handler handle);
    // True exactly once, when the walk may give its answer now: it has given none yet and the
    // asker still waits. After it the walk makes no more calls.
    bool settle();
    bool stopped();
    const WalkTerms& terms() const { return terms_; }
    // This reader's own name on the bus.
    QString ownName() const { return bus_.baseService(); }
    Applications& applications() { return applications_; }

    // Whether the walk asks the registry for the applications as it starts.
    virtual bool listsApplications() const { return true; }
    // Called as the walk starts, while the registry is asked for the applications.
    virtual void began() {}
    // The applications of the process were found on the bus: every one the registry lists for
    // it, in the registry's order. A process may show several (Qt with GTK's theme shows a GTK
    // one without windows beside its own).
    virtual void found(const std::vector<Node>& applications) = 0;
    // The walk cannot go on: time ran out (`late`), or the process shows nothing on the bus
    // (it is not listed there, or the registry could not be read).
    virtual void missing(bool late) = 0;
    // The registry's list of applications came: finds those of the process (found() or
    // missing()).
    virtual void listed(const std::vector<Node>& applications) { findApplication(applications); }
    // The registry answered with an error other than a timeout.
    virtual void listFailed() { missing(false); }
    // Whether the process of some listed application could not be learnt: it may have been
    // one of the process's own.
    bool someProcessUnknown() const { return someProcessUnknown_; }

private:
    void retireIfOver();
    void listApplications();
    void findApplication(const std::vector<Node>& applications);

    QDBusConnection bus_;
    WalkTerms terms_;
    Applications& applications_;
    int outstanding_ = 0;
    bool answered_ = false;
    bool overSent_ = false;
    bool someProcessUnknown_ = false;
    Fault fault_;
};

// Helpers of the walks: reading replies.
bool timedOut(const QDBusMessage& reply);
// An error that says the object, or the interface asked, is not there (a reply nonetheless).
bool notThere(const QDBusMessage& reply);
bool isReply(const QDBusMessage& reply, const char* signature);
std::optional<QList<AccessibleReference>> referencesIn(const QDBusMessage& reply);
// The reference a property read (Properties.Get, "v" of "(so)") hands back.
std::optional<AccessibleReference> referenceIn(const QDBusMessage& reply);
bool hasState(const QDBusMessage& reply, AtspiStateType state);
// The children worth visiting: null references left out, a missing bus name standing for the
// parent's, at most `limit` of them.
std::vector<BusWalk::Node> nodesIn(const QList<AccessibleReference>& references, const QString& parentService,
                                   std::size_t limit);

}  // namespace quillory::accessibility
