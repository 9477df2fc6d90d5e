#include "platform/accessibility/focus_walk.h"

#include "core/capture/process_table.h"
#include "platform/accessibility/application_process.h"
#include "platform/accessibility/focus_events.h"

#include <QDBusVariant>
#include <QRegularExpression>

#include <QDBusArgument>
#include <QDBusMetaType>

#include <algorithm>
#include <initializer_list>

namespace quillory::accessibility {
namespace {

// Bounds on the walk where the application cannot search itself, so that a huge tree costs
// a bounded number of calls; a tree beyond them is answered `unknown`.
constexpr std::size_t maximumDepth = 32;
constexpr std::size_t maximumNodes = 1500;
constexpr std::size_t maximumChildren = 256;
// From a focused object up to its window: more steps than any real tree has.
constexpr int maximumAncestors = 64;
// The applications a sweep looks into, as listening begins.
constexpr std::size_t maximumSwept = 64;

// A Collection match rule, "(aiia{ss}iaiiasib)": objects in all of `states`, whose role
// matches `roles` as `roleMatch` says, with any attributes and interfaces.
struct MatchRule {
    QList<qint32> states;
    QList<qint32> roles;
    AtspiCollectionMatchType roleMatch;
};

QList<qint32> bits(std::size_t words, std::initializer_list<int> set) {
    QList<qint32> mask(static_cast<qsizetype>(words), 0);
    for (int bit : set) mask[bit / 32] |= static_cast<qint32>(1u << (bit % 32));
    return mask;
}

// The application, or the object, asked is gone: it holds no focus.
bool gone(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return notThere(reply) || name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// A container may hold the focus for content that another process plugs into it (GTK's socket
// is a panel). A widget of no particular kind (a filler: GTK 4's terminal in GNOME Console) has
// the focus itself.
bool containerRole(quint32 role) { return role == ATSPI_ROLE_PANEL || role == ATSPI_ROLE_EMBEDDED; }

// What says it has the focus when an object inside it has it, in browsers.
bool surroundsFocus(quint32 role) {
    switch (role) {
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_INTERNAL_FRAME:
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
        return true;
    default:
        return false;
    }
}

// What a view marks as its current item whether or not the view has the focus.
bool currentItemRole(quint32 role) {
    switch (role) {
    case ATSPI_ROLE_TABLE_CELL:
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_TREE_ITEM:
    case ATSPI_ROLE_COLUMN_HEADER:
    case ATSPI_ROLE_ROW_HEADER:
    case ATSPI_ROLE_TABLE_COLUMN_HEADER:
    case ATSPI_ROLE_TABLE_ROW_HEADER:
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
        return true;
    default:
        return false;
    }
}

}  // namespace
}  // namespace quillory::accessibility

Q_DECLARE_METATYPE(quillory::accessibility::MatchRule)

namespace quillory::accessibility {
namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const MatchRule& rule) {
    argument.beginStructure();
    argument << rule.states << qint32(ATSPI_Collection_MATCH_ALL) << QMap<QString, QString>()
             << qint32(ATSPI_Collection_MATCH_ALL) << rule.roles << qint32(rule.roleMatch) << QStringList()
             << qint32(ATSPI_Collection_MATCH_ALL) << false;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MatchRule&) { return argument; }

// The first object, in the order of the tree, that says it has the focus.
QVariantList firstFocused() {
    static const bool registered = [] {
        qDBusRegisterMetaType<MatchRule>();
        return true;
    }();
    (void)registered;
    const MatchRule rule{bits(2, {ATSPI_STATE_FOCUSED}), bits(4, {}), ATSPI_Collection_MATCH_ALL};
    return {QVariant::fromValue(rule), quint32(ATSPI_Collection_SORT_ORDER_CANONICAL), qint32(1), true};
}

}  // namespace

// The objects of one application's walk, level by level.
struct FocusWalk::Walk {
    FoundThen then;
    Source source = Source::walked;
    std::size_t depth = 0;
    std::size_t visited = 0;
    std::vector<std::vector<Node>> childrenOf;
    int levelCalls = 0;
    // Some object was not looked at (a call failed or timed out, or a bound was reached): not
    // finding the focus tells nothing.
    bool incomplete = false;
    bool told = false;

    void tell(Finding finding) {
        if (told) return;
        told = true;
        then(std::move(finding));
    }
};

FocusWalk::FocusWalk(QDBusConnection bus, FocusRequest request, Applications& applications, QObject* parent)
    : BusWalk(std::move(bus), request.terms, applications, parent), request_(std::move(request)) {
    if (request_.events) heardAtStart_ = request_.events->heard();
}

bool FocusWalk::listsApplications() const { return request_.kind != FocusRequest::Kind::again; }

void FocusWalk::began() {
    if (request_.kind != FocusRequest::Kind::sweep) readLatest();
}

void FocusWalk::listed(const std::vector<Node>& applications) {
    listed_ = applications;
    if (request_.kind == FocusRequest::Kind::sweep) return sweep(applications);
    if (terms().pid > 0) return BusWalk::listed(applications);
    findActive(applications, [this](std::vector<Node> active, bool failed) {
        activeUnknown_ = failed;
        if (active.empty()) return missing(false);
        found(active);
    });
}

void FocusWalk::listFailed() {
    listFailed_ = true;
    missing(false);
}

// Searched once the latest focus is known not to settle the question: a search of a large
// application (a LibreOffice sheet) may hold it busy past the limit, and a known focus needs none.
void FocusWalk::found(const std::vector<Node>& applications) {
    if (!latest_) {
        waiting_ = applications;
        return;
    }
    if (settles(*latest_)) return;
    told_.emplace(applications.size());
    for (std::size_t i = 0; i < applications.size(); ++i) {
        search(applications[i], [this, i](Finding finding) {
            (*told_)[i] = finding.told;
            decideWhenReady();
        });
    }
}

void FocusWalk::missing(bool late) {
    if (late || request_.kind == FocusRequest::Kind::sweep) return answer(PasswordFocus::unknown);
    told_.emplace();
    decideWhenReady();
}

void FocusWalk::answer(PasswordFocus focus) {
    if (!settle()) return;
    if (request_.answer) request_.answer(focus);
}

bool FocusWalk::settles(Seen seen) { return seen == Seen::password || seen == Seen::plainField || seen == Seen::other; }

void FocusWalk::decideWhenReady() {
    if (request_.kind == FocusRequest::Kind::again) {
        if (!latest_) return;
        if (latest_ == Seen::password) return answer(PasswordFocus::password);
        return answer(latest_ == Seen::unknown ? PasswordFocus::unknown : PasswordFocus::elsewhere);
    }
    // The active window's focus is known: whatever else was asked has nothing to add.
    if (latest_ && settles(*latest_)) {
        return answer(latest_ == Seen::password ? PasswordFocus::password : PasswordFocus::elsewhere);
    }
    if (latest_ && waiting_) {
        const std::vector<Node> applications = std::move(*waiting_);
        waiting_.reset();
        return found(applications);
    }
    if (!latest_ || !told_) return;
    if (std::any_of(told_->begin(), told_->end(), [](const auto& told) { return !told; })) return;
    const PasswordFocus focus = decide();
    if (focus != PasswordFocus::unfocused || pagesAsked_) return answer(focus);
    // A page that took the focus as it loaded, before anything on the bus asked it of anything,
    // may have said nothing of it: its window's objects do not lead to it, so it is asked itself.
    pagesAsked_ = true;
    sweepPages(listed_, [this](Finding finding) {
        switch (finding.told) {
        case Told::password: return answer(PasswordFocus::password);
        case Told::elsewhere: return answer(PasswordFocus::elsewhere);
        case Told::unknown: return answer(PasswordFocus::unknown);
        case Told::untold: return answer(PasswordFocus::untold);
        case Told::windowless:
        case Told::unfocused: return answer(PasswordFocus::unfocused);
        }
    });
}

PasswordFocus FocusWalk::decide() const {
    const auto any = [this](Told wanted) {
        return std::any_of(told_->begin(), told_->end(), [wanted](const auto& told) { return told == wanted; });
    };
    if (any(Told::password)) return PasswordFocus::password;
    if (latest_ == Seen::unknown || any(Told::unknown)) return PasswordFocus::unknown;
    if (any(Told::untold)) return PasswordFocus::untold;
    if (any(Told::elsewhere)) return PasswordFocus::elsewhere;
    // An application whose process could not be learnt may be the one in front.
    if (someProcessUnknown() || activeUnknown_) return PasswordFocus::unknown;
    if (any(Told::unfocused)) return PasswordFocus::unfocused;
    // No application on the bus with windows for the window in front. The registry's list
    // could not be read: the process may be on the bus all the same (a program may speak there
    // through a bridge of its own that its libraries do not show).
    if (listFailed_) return PasswordFocus::unknown;
    return answerOfProcesses(request_.front);
}

PasswordFocus answerOfProcesses(const FrontWindow& front) {
    std::vector<std::int32_t> processes;
    if (front.pid > 0) {
        processes.push_back(front.pid);
    } else {
        processes = processesNamed(front.appNames);
        if (processes.empty()) return PasswordFocus::unnamed;
    }
    bool joinsOnInput = false;
    bool loaded = false;
    for (const std::int32_t pid : processes) {
        switch (busBridgeOf(pid)) {
        case BusBridge::none: break;
        case BusBridge::loaded: loaded = true; break;
        case BusBridge::joinsOnInput: joinsOnInput = true; break;
        case BusBridge::unreadable: return PasswordFocus::unknown;
        }
    }
    // Only one that could never show itself on the bus is known to hold no password field there.
    if (!loaded && !joinsOnInput) return PasswordFocus::elsewhere;
    return loaded ? PasswordFocus::absent : PasswordFocus::absentUntilTyping;
}

// The latest focus of the bus, where it tells of the window in front (readTelling).
void FocusWalk::readLatest() {
    const std::optional<Node> latest = request_.events ? request_.events->latest() : std::nullopt;
    const auto tell = [this](Seen seen) {
        latest_ = seen;
        decideWhenReady();
    };
    if (!latest) return tell(Seen::nothing);
    readObject(*latest, Source::latest, [this, latest = *latest, tell](Seen seen) {
        if (!settles(seen)) return tell(seen == Seen::unknown ? Seen::unknown : Seen::nothing);
        readTelling(latest, seen, Met::onTheBus, tell);
    });
}

// Whether a focused object tells of the window in front, one precedence for every way it is met:
// 1. Its window is the active one; one that is not has lost the focus, or never had it (an
//    object of a toolkit that marks one in each window).
// 2. A password field there answers wherever it is.
// 3. As listening begins there is no window in front to compare with: the focus of an active
//    window stands for the latest. The second look only turns an answer into `password`.
// 4. Anything else tells of the window in front only from that window: met in the windows of an
//    application found for it, or in a window that is the window in front (readInFront).
//    Another application's window may still say it is active after the switch to this one (its
//    toolkit has not handled the change yet, or never does), and its focus then tells nothing.
// What cannot be read is unknown, never taken for no password field.
void FocusWalk::readTelling(const Node& node, Seen seen, Met met, SeenThen then) {
    readActiveWindow(node, 0, [this, seen, met, then](std::optional<bool> active, const Node& window) {
        if (!active) return then(Seen::unknown);
        if (!*active) return then(Seen::nothing);
        if (seen == Seen::password || request_.kind != FocusRequest::Kind::question || met == Met::inFrontApplication)
            return then(seen);
        readInFront(window, [seen, then](std::optional<bool> inFront) {
            if (!inFront) return then(Seen::unknown);
            then(*inFront ? seen : Seen::nothing);
        });
    });
}

FocusWalk::Finding FocusWalk::findingOf(Seen seen, const Node& node) {
    switch (seen) {
    case Seen::password: return {Told::password, node};
    case Seen::plainField:
    case Seen::other: return {Told::elsewhere, node};
    case Seen::unknown: return {Told::unknown};
    case Seen::nothing:
    case Seen::inconclusive:
    case Seen::around: break;
    }
    return {Told::unfocused};
}

// Up the parents, across the processes a page is plugged in from, to the window: the object
// whose parent is an application. None when a call failed.
void FocusWalk::readActiveWindow(const Node& node, int depth, WindowThen then) {
    if (depth == maximumAncestors) return then(false, node);
    const QVariantList parentProperty = {QStringLiteral(ATSPI_DBUS_INTERFACE_ACCESSIBLE), QStringLiteral("Parent")};
    call(node, "org.freedesktop.DBus.Properties", "Get", parentProperty,
         [this, node, depth, then](const QDBusMessage& reply) {
             const auto parent = referenceIn(reply);
             if (!parent) return gone(reply) ? then(false, node) : then(std::nullopt, node);
             const QString path = parent->path.path();
             if (path == QLatin1String(ATSPI_DBUS_PATH_NULL)) return then(false, node);
             if (path != QLatin1String(ATSPI_DBUS_PATH_ROOT)) {
                 return readActiveWindow({parent->service.isEmpty() ? node.service : parent->service, path}, depth + 1, then);
             }
             call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", {}, [node, then](const QDBusMessage& state) {
                 if (!isReply(state, "au")) return gone(state) ? then(false, node) : then(std::nullopt, node);
                 then(hasState(state, ATSPI_STATE_ACTIVE), node);
             });
         });
}

// The connection's process is known for every application listed for the question; only a
// window of an unlisted connection costs a call to the bus.
void FocusWalk::readInFront(const Node& window, std::function<void(std::optional<bool>)> then) {
    const std::int32_t pid = request_.front.pid;
    // A number that names no process of this user may be one a sandbox gave.
    if (pid <= 0 || !isProcessOfThisUser(pid)) return readTitle(window, std::move(then));
    const auto byConnection = [this, window, pid, then](quint32 connection) {
        if (connection == static_cast<quint32>(pid)) return then(true);
        if (!mayShowFor(static_cast<std::int32_t>(connection), pid)) return then(false);
        readTitle(window, then);
    };
    const auto known = applications().constFind(window.service);
    if (known != applications().constEnd()) return byConnection(known->pid);
    const Node driver{QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")};
    call(driver, "org.freedesktop.DBus", "GetConnectionUnixProcessID", {window.service},
         [byConnection, then](const QDBusMessage& reply) {
             if (isReply(reply, "u")) return byConnection(reply.arguments().at(0).toUInt());
             then(gone(reply) ? std::optional(false) : std::nullopt);
         });
}

void FocusWalk::readTitle(const Node& window, std::function<void(std::optional<bool>)> then) {
    const QString title = QString::fromStdString(request_.front.title);
    if (title.isEmpty()) return then(false);
    const QVariantList nameProperty = {QStringLiteral(ATSPI_DBUS_INTERFACE_ACCESSIBLE), QStringLiteral("Name")};
    call(window, "org.freedesktop.DBus.Properties", "Get", nameProperty, [title, then](const QDBusMessage& name) {
        if (!isReply(name, "v")) return then(gone(name) ? std::optional(false) : std::nullopt);
        then(qvariant_cast<QDBusVariant>(name.arguments().at(0)).variant().toString() == title);
    });
}

// Each application's windows, their state and, where the front window has a title, their
// names: an application whose window is active and bears that title shows the window.
void FocusWalk::findActive(const std::vector<Node>& applications, std::function<void(std::vector<Node>, bool)> then) {
    struct Tally {
        std::vector<bool> active;
        std::size_t left = 0;
        bool failed = false;
    };
    auto tally = std::make_shared<Tally>();
    tally->active.assign(applications.size(), false);
    tally->left = applications.size();
    const auto done = [tally, applications, then] {
        if (--tally->left > 0) return;
        std::vector<Node> active;
        for (std::size_t i = 0; i < applications.size(); ++i) {
            if (tally->active[i]) active.push_back(applications[i]);
        }
        then(std::move(active), tally->failed);
    };
    if (applications.empty()) return then({}, false);
    const bool titled = !request_.front.title.empty();
    for (std::size_t i = 0; i < applications.size(); ++i) {
        call(applications[i], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren", {},
             [this, i, tally, done, titled, service = applications[i].service](const QDBusMessage& reply) {
                 const auto children = referencesIn(reply);
                 if (!children) {
                     if (!gone(reply)) tally->failed = true;
                     return done();
                 }
                 const std::vector<Node> windows = nodesIn(*children, service, maximumChildren);
                 if (windows.empty()) return done();
                 auto left = std::make_shared<std::size_t>(windows.size());
                 for (const Node& window : windows) {
                     call(window, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", {},
                          [this, i, tally, done, titled, window, left](const QDBusMessage& state) {
                              const auto windowDone = [left, done] {
                                  if (--*left == 0) done();
                              };
                              if (!isReply(state, "au")) {
                                  if (!gone(state)) tally->failed = true;
                                  return windowDone();
                              }
                              if (!hasState(state, ATSPI_STATE_ACTIVE)) return windowDone();
                              if (!titled) {
                                  tally->active[i] = true;
                                  return windowDone();
                              }
                              readTitle(window, [i, tally, windowDone](std::optional<bool> bears) {
                                  if (!bears) tally->failed = true;
                                  if (bears == true) tally->active[i] = true;
                                  windowDone();
                              });
                          });
                 }
             });
    }
}

// A question cannot take a part it could not read for one without the focus. As listening
// begins, only what is found counts: it stands for the latest focus until an event tells.
bool FocusWalk::failuresTell() const { return request_.kind != FocusRequest::Kind::sweep; }

FocusWalk::FoundThen FocusWalk::gathered(std::size_t parts, FoundThen then, bool tellFailures) {
    struct Tally {
        std::size_t left;
        std::optional<Finding> found;
        bool failed = false;
        bool untold = false;
    };
    auto tally = std::make_shared<Tally>(Tally{parts, std::nullopt});
    return [tally, then = std::move(then), tellFailures](Finding finding) {
        if (finding.told == Told::unknown) tally->failed = true;
        if (finding.told == Told::untold) tally->untold = true;
        if (finding.node && (!tally->found || finding.told == Told::password)) tally->found = finding;
        if (--tally->left > 0) return;
        if (tally->found && tally->found->told == Told::password) return then(*tally->found);
        if (tellFailures && tally->failed) return then({Told::unknown});
        if (tally->found) return then(*tally->found);
        then({tally->untold ? Told::untold : Told::unfocused});
    };
}

// As listening begins, nothing has been heard of a focus set before: each application with an
// active window is searched, and an object that surely has the focus stands for the latest.
void FocusWalk::sweep(const std::vector<Node>& applications) {
    std::vector<Node> asked = applications;
    if (asked.size() > maximumSwept) asked.resize(maximumSwept);
    // The pages of web engines, and the applications with an active window.
    const FoundThen both = gathered(2, [this](Finding found) {
        if (found.node && request_.events) request_.events->seed(*found.node, heardAtStart_);
        answer(PasswordFocus::unknown);
    });
    sweepPages(applications, both);
    findActive(asked, [this, both](std::vector<Node> active, bool) {
        const FoundThen each = gathered(active.size() + 1, both);
        for (const Node& application : active) search(application, each);
        each({Told::windowless});
    });
}

void FocusWalk::sweepPages(const std::vector<Node>& applications, FoundThen then) {
    const Node driver{QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")};
    call(driver, "org.freedesktop.DBus", "ListNames", {}, [this, applications, then](const QDBusMessage& reply) {
        if (!isReply(reply, "as")) return then({Told::unknown});
        std::vector<QString> unlisted;
        for (const QString& name : reply.arguments().at(0).toStringList()) {
            const bool listed = std::any_of(applications.begin(), applications.end(),
                                            [&name](const Node& application) { return application.service == name; });
            // Unique names only: a well-known one belongs to a connection listed by its unique name too.
            if (name.startsWith(QLatin1Char(':')) && !listed && name != ownName()) unlisted.push_back(name);
        }
        if (unlisted.size() > maximumSwept) unlisted.resize(maximumSwept);
        const FoundThen each = gathered(unlisted.size() + 1, then, failuresTell());
        for (const QString& name : unlisted) {
            // WebKitGTK's web process shows each page under a root of its own there.
            const Node pages{name, QStringLiteral("/org/a11y/webkit/accessible")};
            call(pages, "org.freedesktop.DBus.Introspectable", "Introspect", {}, [this, name, each](const QDBusMessage& xml) {
                if (!isReply(xml, "s")) return each({gone(xml) ? Told::unfocused : Told::unknown});
                static const QRegularExpression child(QStringLiteral("<node name=\"([A-Za-z0-9_]+)\""));
                std::vector<Node> roots;
                for (auto it = child.globalMatch(xml.arguments().at(0).toString()); it.hasNext();)
                    roots.push_back({name, QStringLiteral("/org/a11y/webkit/accessible/") + it.next().captured(1)});
                if (roots.empty()) return each({Told::unfocused});
                const FoundThen page = gathered(roots.size(), each, failuresTell());
                for (const Node& root : roots) sweepPage(root, page);
            });
        }
        each({Told::unfocused});
    });
}

// A field found with the focus in a page, where it tells of the window in front (readTelling):
// the page is plugged into a window from a process of its own.
void FocusWalk::sweepPage(const Node& root, FoundThen then) { walk({root}, std::move(then), Source::page); }

void FocusWalk::search(const Node& application, FoundThen then) {
    call(application, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren", {}, [this, application, then](const QDBusMessage& reply) {
        const auto children = referencesIn(reply);
        if (!children) return then({gone(reply) ? Told::windowless : Told::unknown});
        const std::vector<Node> windows = nodesIn(*children, application.service, maximumChildren + 1);
        if (windows.empty()) return then({Told::windowless});
        searchItself(application, windows, then);
    });
}

// The first object in the application's order that says it has the focus: a search that stops
// there, where one for a password field would go through every object (every cell of a
// LibreOffice sheet, holding the application busy for seconds).
void FocusWalk::searchItself(const Node& application, const std::vector<Node>& windows, FoundThen then) {
    call(application, ATSPI_DBUS_INTERFACE_COLLECTION, "GetMatches", firstFocused(),
         [this, application, windows, then](const QDBusMessage& reply) {
             if (const auto matches = referencesIn(reply)) {
                 const auto found = nodesIn(*matches, application.service, 1);
                 // None of its objects has the focus: it may be in content another process plugs in.
                 if (found.empty()) return readPlugged(then);
                 return readSearched(found.front(), 0, then);
             }
             // No Collection here (Qt, GTK 4): look for the focus.
             if (notThere(reply)) return readHinted(application, windows, then);
             then({Told::unknown});
         });
}

// An object found by its application's search. A document, a pane or a frame that says it has
// the focus may hold it for an object inside (browsers mark every one around the focus so):
// that one is searched for the first object inside it that says so, down to the focus. One
// with nothing inside that says so has the focus itself only where its application was heard
// taking it there: one that joined the bus after a field inside took the focus says the same.
void FocusWalk::readSearched(const Node& node, int depth, FoundThen then) {
    const auto inside = [this, node, depth, then] {
        if (depth == maximumDepth) return then({Told::unknown});
        const auto searched = [this, node, depth, then](const QDBusMessage& reply) {
            const auto matches = referencesIn(reply);
            if (!matches) return then({Told::unknown});
            const auto inside = nodesIn(*matches, node.service, 1);
            if (inside.empty() || (inside.front().service == node.service && inside.front().path == node.path)) {
                const bool heard = request_.events && request_.events->announced(node);
                return then(heard ? Finding{Told::elsewhere, node} : Finding{Told::untold});
            }
            readSearched(inside.front(), depth + 1, then);
        };
        call(node, ATSPI_DBUS_INTERFACE_COLLECTION, "GetMatches", firstFocused(), searched);
    };
    readVouched(node, Source::searched, then, [this, then] { readPlugged(then); }, inside);
}

// Content plugged in from another process is not reached from the container: only the focus
// its process last announced tells where the focus is in it, when that lies in the active
// window. The plugging process need not be the window's, nor descend from it.
void FocusWalk::readPlugged(FoundThen then) {
    std::vector<Node> named;
    if (request_.events) {
        const auto& focused = request_.events->focusedByService();
        for (auto it = focused.constBegin(); it != focused.constEnd(); ++it) named.push_back({it.key(), it.value()});
    }
    if (named.empty()) return then({Told::unfocused});
    const FoundThen each = gathered(named.size(), std::move(then), true);
    for (const Node& node : named) {
        readObject(node, Source::announced, [this, node, each](Seen seen) {
            if (seen == Seen::unknown) return each({Told::unknown});
            if (!settles(seen)) return each({Told::unfocused});
            readTelling(node, seen, Met::onTheBus, [node, each](Seen told) { each(findingOf(told, node)); });
        });
    }
}

// The object the application's focus events name, checked: it may have lost the focus since
// without saying so, or have gone, and then the walk looks for it.
void FocusWalk::readHinted(const Node& application, const std::vector<Node>& windows, FoundThen then) {
    const auto hint = request_.events ? request_.events->focused(application.service) : std::nullopt;
    if (!hint) return walk(windows, then);
    readVouched({application.service, *hint}, Source::announced, then, [this, windows, then] { walk(windows, then); });
}

void FocusWalk::readVouched(const Node& node, Source source, FoundThen then, std::function<void()> otherwise,
                            std::function<void()> around) {
    readObject(node, source, [node, then, otherwise, around](Seen seen) {
        switch (seen) {
        case Seen::password: return then({Told::password, node});
        case Seen::plainField:
        case Seen::other: return then({Told::elsewhere, node});
        case Seen::unknown: return then({Told::unknown});
        case Seen::around:
            if (around) return around();
            [[fallthrough]];
        case Seen::nothing:
        case Seen::inconclusive: return otherwise();
        }
    });
}

void FocusWalk::walk(std::vector<Node> windows, FoundThen then, Source source) {
    auto state = std::make_shared<Walk>();
    state->then = std::move(then);
    state->source = source;
    if (windows.size() > maximumChildren) {
        state->incomplete = true;
        windows.resize(maximumChildren);
    }
    visitLevel(state, std::move(windows));
}

// Objects that do not say they are showing are looked into too: GTK 4 says so of no container,
// only of its windows. Level by level, a view that has the focus is met before its items. An
// object found with the focus answers where it tells of the window in front (readTelling),
// unless it tells nothing by itself (Qt's current tab and items, a container): the walk then
// goes on. Where it finds none, the focus may be in plugged content.
void FocusWalk::visitLevel(const std::shared_ptr<Walk>& walk, std::vector<Node> nodes) {
    if (walk->told) return;
    if (nodes.empty()) {
        if (walk->incomplete) return walk->tell({Told::unknown});
        if (walk->source == Source::page) return walk->tell({Told::unfocused});
        return readPlugged([walk](Finding finding) { walk->tell(std::move(finding)); });
    }
    ++walk->depth;
    walk->visited += nodes.size();
    walk->childrenOf.assign(nodes.size(), {});
    walk->levelCalls = static_cast<int>(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node node = nodes[i];
        call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", {}, [this, walk, i, node](const QDBusMessage& reply) {
            if (!isReply(reply, "au")) {
                if (!gone(reply)) walk->incomplete = true;
                return levelCallDone(walk);
            }
            if (!hasState(reply, ATSPI_STATE_FOCUSED)) return visitChildren(walk, i, node);
            readFocused(node, walk->source, [this, walk, i, node](Seen seen) {
                if (!settles(seen)) {
                    if (seen == Seen::unknown) return walk->tell({Told::unknown});
                    return visitChildren(walk, i, node);
                }
                // A page is plugged in from a process of its own; anything else walked lies in the
                // windows of an application found for the window in front.
                const Met met = walk->source == Source::page ? Met::onTheBus : Met::inFrontApplication;
                readTelling(node, seen, met, [this, walk, i, node](Seen told) {
                    if (told == Seen::nothing) return visitChildren(walk, i, node);
                    walk->tell(findingOf(told, node));
                });
            });
        });
    }
}

void FocusWalk::visitChildren(const std::shared_ptr<Walk>& walk, std::size_t index, const Node& node) {
    if (walk->told) return;
    if (walk->depth >= maximumDepth) {
        // Whatever lies below is not looked at.
        walk->incomplete = true;
        return levelCallDone(walk);
    }
    call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren", {}, [this, walk, index, node](const QDBusMessage& children) {
        if (const auto references = referencesIn(children)) {
            walk->childrenOf[index] = childrenIn(*walk, *references, node.service);
        } else if (!gone(children)) {
            walk->incomplete = true;
        }
        levelCallDone(walk);
    });
}

void FocusWalk::levelCallDone(const std::shared_ptr<Walk>& walk) {
    if (--walk->levelCalls > 0 || walk->told) return;
    std::vector<Node> next;
    for (auto& children : walk->childrenOf) {
        for (auto& child : children) next.push_back(std::move(child));
    }
    if (next.size() > maximumNodes - walk->visited) {
        walk->incomplete = true;
        next.resize(maximumNodes - walk->visited);
    }
    visitLevel(walk, std::move(next));
}

std::vector<BusWalk::Node> FocusWalk::childrenIn(Walk& walk, const QList<AccessibleReference>& references,
                                                 const QString& parentService) {
    std::vector<Node> nodes = nodesIn(references, parentService, maximumChildren + 1);
    if (nodes.size() > maximumChildren) {
        walk.incomplete = true;
        nodes.pop_back();
    }
    return nodes;
}

void FocusWalk::readObject(const Node& node, Source source, SeenThen then) {
    call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", {}, [this, node, source, then](const QDBusMessage& state) {
        if (!isReply(state, "au")) return then(gone(state) ? Seen::nothing : Seen::unknown);
        if (!hasState(state, ATSPI_STATE_FOCUSED)) return then(Seen::nothing);
        readFocused(node, source, then);
    });
}

void FocusWalk::readFocused(const Node& node, Source source, SeenThen then) {
    call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole", {}, [this, node, source, then](const QDBusMessage& reply) {
        if (!isReply(reply, "u")) return then(gone(reply) ? Seen::nothing : Seen::unknown);
        const quint32 role = reply.arguments().at(0).toUInt();
        if (role == ATSPI_ROLE_PASSWORD_TEXT) return then(Seen::password);
        if (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) return readShownText(node, then);
        if (containerRole(role)) return then(Seen::inconclusive);
        // Qt, which cannot search itself, marks its current tab and items so.
        if (role == ATSPI_ROLE_PAGE_TAB && source != Source::searched) return then(Seen::inconclusive);
        if (currentItemRole(role) && source == Source::walked) return then(Seen::inconclusive);
        if (source == Source::page) return then(Seen::inconclusive);
        if ((source == Source::searched || source == Source::latest) && surroundsFocus(role)) return then(Seen::around);
        then(Seen::other);
    });
}

// A text field whose characters are hidden may say only that it is text (a GTK 4 entry): what
// it shows of its first character (the hiding character) then differs from what it holds. An
// empty field shows nothing to tell it by, and a toolkit that cannot show a character apart
// from its text (Qt, whose hidden fields say they are password fields) has nothing to hide.
void FocusWalk::readShownText(const Node& node, SeenThen then) {
    const QVariantList firstCharacter = {qint32(0), quint32(ATSPI_TEXT_GRANULARITY_CHAR)};
    call(node, ATSPI_DBUS_INTERFACE_TEXT, "GetStringAtOffset", firstCharacter, [this, node, then](const QDBusMessage& shown) {
        if (!isReply(shown, "sii")) return then(notThere(shown) ? Seen::plainField : Seen::unknown);
        const QString character = shown.arguments().at(0).toString();
        if (character.isEmpty()) return then(Seen::plainField);
        const QVariantList range = {shown.arguments().at(1), shown.arguments().at(2)};
        call(node, ATSPI_DBUS_INTERFACE_TEXT, "GetText", range, [character, then](const QDBusMessage& held) {
            if (!isReply(held, "s")) return then(Seen::unknown);
            then(held.arguments().at(0).toString() == character ? Seen::plainField : Seen::password);
        });
    });
}

}  // namespace quillory::accessibility
