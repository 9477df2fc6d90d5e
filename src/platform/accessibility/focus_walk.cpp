#include "platform/accessibility/focus_walk.h"

#include "platform/accessibility/application_process.h"
#include "platform/accessibility/focus_events.h"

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

// The first focused object of one of `roles`, or of any role when there are none.
QVariantList firstMatch(std::initializer_list<int> roles) {
    static const bool registered = [] {
        qDBusRegisterMetaType<MatchRule>();
        return true;
    }();
    (void)registered;
    const MatchRule rule{bits(2, {ATSPI_STATE_FOCUSED}), bits(4, roles),
                         roles.size() == 0 ? ATSPI_Collection_MATCH_ALL : ATSPI_Collection_MATCH_ANY};
    return {QVariant::fromValue(rule), quint32(ATSPI_Collection_SORT_ORDER_CANONICAL), qint32(1), true};
}

}  // namespace

// The objects of one application's walk, level by level.
struct FocusWalk::Walk {
    ToldThen then;
    std::size_t depth = 0;
    std::size_t visited = 0;
    std::vector<std::vector<Node>> childrenOf;
    int levelCalls = 0;
    // Some object was not looked at (a call timed out, or a bound was reached): not finding
    // the focus tells nothing.
    bool incomplete = false;
    bool told = false;

    void tell(Told answer) {
        if (told) return;
        told = true;
        then(answer);
    }
};

FocusWalk::FocusWalk(QDBusConnection bus, FocusRequest request, Applications& applications, QObject* parent)
    : BusWalk(std::move(bus), request.terms, applications, parent), request_(std::move(request)) {}

void FocusWalk::began() { readLatest(); }

void FocusWalk::found(const std::vector<Node>& applications) {
    told_.emplace(applications.size());
    for (std::size_t i = 0; i < applications.size(); ++i) {
        search(applications[i], [this, i](Told told) {
            (*told_)[i] = told;
            decideWhenReady();
        });
    }
}

void FocusWalk::missing(bool late) {
    if (late) return answer(PasswordFocus::unknown);
    told_.emplace();
    decideWhenReady();
}

void FocusWalk::answer(PasswordFocus focus) {
    if (settle()) request_.answer(focus);
}

void FocusWalk::decideWhenReady() {
    if (!latest_ || !told_) return;
    if (std::any_of(told_->begin(), told_->end(), [](const auto& told) { return !told; })) return;
    answer(decide());
}

PasswordFocus FocusWalk::decide() const {
    const auto any = [this](Told wanted) {
        return std::any_of(told_->begin(), told_->end(), [wanted](const auto& told) { return told == wanted; });
    };
    if (latest_ == Seen::password || any(Told::password)) return PasswordFocus::password;
    // The active window's focus is a plain field: no password field has the focus, whatever a
    // search that could not see everything answered.
    if (latest_ == Seen::plainField) return PasswordFocus::elsewhere;
    if (latest_ == Seen::unknown || any(Told::unknown)) return PasswordFocus::unknown;
    if (any(Told::elsewhere)) return PasswordFocus::elsewhere;
    // No application of the process with windows on the bus. The active window's focus, known
    // from its events, belongs to the front application all the same when its process is not
    // the one the window names (a sandbox, or a proxy to the bus).
    if (latest_ == Seen::otherObject) return PasswordFocus::elsewhere;
    // A window that names no process: nothing else could tell.
    if (terms().pid <= 0) return PasswordFocus::elsewhere;
    switch (busBridgeOf(terms().pid)) {
    case BusBridge::none: return PasswordFocus::elsewhere;
    case BusBridge::loaded: return PasswordFocus::absent;
    case BusBridge::unreadable: return PasswordFocus::unknown;
    }
    return PasswordFocus::unknown;
}

void FocusWalk::readLatest() {
    const std::optional<Node> latest = request_.events ? request_.events->latest() : std::nullopt;
    const auto tell = [this](Seen seen) {
        latest_ = seen;
        decideWhenReady();
    };
    if (!latest) return tell(Seen::nothing);
    readObject(*latest, [this, latest = *latest, tell](Seen seen) {
        if (seen == Seen::nothing || seen == Seen::unknown) return tell(seen);
        readActiveWindow(latest, 0, [seen, tell](std::optional<bool> active) {
            if (!active) return tell(Seen::unknown);
            tell(*active ? seen : Seen::nothing);
        });
    });
}

// Up the parents, across the processes a page is plugged in from, to the window: the object
// whose parent is an application. None when a call timed out.
void FocusWalk::readActiveWindow(const Node& node, int depth, std::function<void(std::optional<bool>)> then) {
    if (depth == maximumAncestors) return then(false);
    const QVariantList parentProperty = {QStringLiteral(ATSPI_DBUS_INTERFACE_ACCESSIBLE), QStringLiteral("Parent")};
    call(node, "org.freedesktop.DBus.Properties", "Get", parentProperty,
         [this, node, depth, then](const QDBusMessage& reply) {
             const auto parent = referenceIn(reply);
             if (!parent) return timedOut(reply) ? then(std::nullopt) : then(false);
             const QString path = parent->path.path();
             if (path == QLatin1String(ATSPI_DBUS_PATH_NULL)) return then(false);
             if (path != QLatin1String(ATSPI_DBUS_PATH_ROOT)) {
                 return readActiveWindow({parent->service.isEmpty() ? node.service : parent->service, path}, depth + 1, then);
             }
             call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", {}, [then](const QDBusMessage& state) {
                 if (timedOut(state)) return then(std::nullopt);
                 then(hasState(state, ATSPI_STATE_ACTIVE));
             });
         });
}

void FocusWalk::search(const Node& application, ToldThen then) {
    call(application, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren", {}, [this, application, then](const QDBusMessage& reply) {
        const auto children = referencesIn(reply);
        if (!children) return then(timedOut(reply) ? Told::unknown : Told::windowless);
        const std::vector<Node> windows = nodesIn(*children, application.service, maximumChildren + 1);
        if (windows.empty()) return then(Told::windowless);
        searchItself(application, windows, then);
    });
}

void FocusWalk::searchItself(const Node& application, const std::vector<Node>& windows, ToldThen then) {
    call(application, ATSPI_DBUS_INTERFACE_COLLECTION, "GetMatches", firstMatch({ATSPI_ROLE_PASSWORD_TEXT}),
         [this, application, windows, then](const QDBusMessage& reply) {
             if (const auto matches = referencesIn(reply)) {
                 if (!nodesIn(*matches, application.service, 1).empty()) return then(Told::password);
                 return readFocusedObject(application, then);
             }
             if (timedOut(reply)) return then(Told::unknown);
             // No Collection here (Qt, GTK 4): look for the focus.
             readHinted(application, windows, then);
         });
}

// Where no object of the application says it has the focus, the focus may be in content of
// another process plugged into it (a WebKitGTK page): its own search cannot see there.
void FocusWalk::readFocusedObject(const Node& application, ToldThen then) {
    call(application, ATSPI_DBUS_INTERFACE_COLLECTION, "GetMatches", firstMatch({}),
         [this, application, then](const QDBusMessage& reply) {
             const auto matches = referencesIn(reply);
             if (!matches) return then(timedOut(reply) ? Told::unknown : Told::elsewhere);
             if (!nodesIn(*matches, application.service, 1).empty()) return then(Told::elsewhere);
             readEmbedded(then);
         });
}

void FocusWalk::readEmbedded(ToldThen then) {
    listUnlistedConnections([this, then](const Connections& connections) {
        std::vector<QString> family;
        for (const auto& [service, pid] : connections) {
            if (descendsFrom(static_cast<std::int32_t>(pid), terms().pid)) family.push_back(service);
        }
        // No process of its own shows content on the bus: nothing has the focus.
        if (family.empty()) return then(Told::elsewhere);
        readEmbeddedServices(family, then);
    });
}

// Content plugged in from another process is not reached from the container: only the focus
// its process last announced tells where the focus is in it.
void FocusWalk::readEmbeddedServices(const std::vector<QString>& services, ToldThen then) {
    auto left = std::make_shared<std::size_t>(services.size());
    auto told = std::make_shared<Told>(Told::elsewhere);
    for (const QString& service : services) {
        const auto hint = request_.events ? request_.events->focused(service) : std::nullopt;
        const auto tell = [left, told, then](Told one) {
            if (one == Told::password || (one == Told::unknown && *told != Told::password)) *told = one;
            if (--*left == 0) then(*told);
        };
        if (!hint) {
            tell(Told::unknown);
            continue;
        }
        readObject({service, *hint}, [tell](Seen seen) {
            switch (seen) {
            case Seen::password: return tell(Told::password);
            case Seen::plainField:
            case Seen::otherObject: return tell(Told::elsewhere);
            case Seen::nothing:
            case Seen::unknown: return tell(Told::unknown);
            }
        });
    }
}

// The object the application's focus events name, checked: it may have lost the focus since
// without saying so, or have gone, and then the walk looks for it.
void FocusWalk::readHinted(const Node& application, const std::vector<Node>& windows, ToldThen then) {
    const auto hint = request_.events ? request_.events->focused(application.service) : std::nullopt;
    if (!hint) return walk(windows, then);
    readObject({application.service, *hint}, [this, windows, then](Seen seen) {
        switch (seen) {
        case Seen::password: return then(Told::password);
        case Seen::plainField: return then(Told::elsewhere);
        case Seen::unknown: return then(Told::unknown);
        case Seen::nothing:
        case Seen::otherObject: return walk(windows, then);
        }
    });
}

void FocusWalk::walk(std::vector<Node> windows, ToldThen then) {
    auto state = std::make_shared<Walk>();
    state->then = std::move(then);
    if (windows.size() > maximumChildren) {
        state->incomplete = true;
        windows.resize(maximumChildren);
    }
    visitLevel(state, std::move(windows));
}

// Objects that do not say they are showing are looked into too: GTK 4 says so of no container,
// only of its windows. More than one object may say it has the focus (Qt's current tab does,
// beside the field that has it): a password field answers at once, and so does a text field,
// which takes the keys; any other object tells nothing, and the walk goes on.
void FocusWalk::visitLevel(const std::shared_ptr<Walk>& walk, std::vector<Node> nodes) {
    if (walk->told) return;
    if (nodes.empty()) return walk->tell(walk->incomplete ? Told::unknown : Told::elsewhere);
    ++walk->depth;
    walk->visited += nodes.size();
    walk->childrenOf.assign(nodes.size(), {});
    walk->levelCalls = static_cast<int>(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node node = nodes[i];
        call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", {}, [this, walk, i, node](const QDBusMessage& reply) {
            if (!hasState(reply, ATSPI_STATE_FOCUSED)) {
                if (timedOut(reply)) walk->incomplete = true;
                return visitChildren(walk, i, node);
            }
            readFocused(node, [this, walk, i, node](Seen seen) {
                switch (seen) {
                case Seen::password: return walk->tell(Told::password);
                case Seen::plainField: return walk->tell(Told::elsewhere);
                case Seen::unknown: return walk->tell(Told::unknown);
                case Seen::nothing:
                case Seen::otherObject: return visitChildren(walk, i, node);
                }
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
        } else {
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

void FocusWalk::readObject(const Node& node, SeenThen then) {
    call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", {}, [this, node, then](const QDBusMessage& state) {
        if (timedOut(state)) return then(Seen::unknown);
        if (!hasState(state, ATSPI_STATE_FOCUSED)) return then(Seen::nothing);
        readFocused(node, then);
    });
}

void FocusWalk::readFocused(const Node& node, SeenThen then) {
    call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole", {}, [this, node, then](const QDBusMessage& reply) {
        if (timedOut(reply)) return then(Seen::unknown);
        const auto role = isReply(reply, "u") ? reply.arguments().at(0).toUInt() : quint32(ATSPI_ROLE_INVALID);
        if (role == ATSPI_ROLE_PASSWORD_TEXT) return then(Seen::password);
        if (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) return readShownText(node, then);
        then(Seen::otherObject);
    });
}

// A text field whose characters are hidden may say only that it is text (a GTK 4 entry): what
// it shows of its first character (the hiding character) then differs from what it holds. An
// empty field shows nothing to tell it by.
void FocusWalk::readShownText(const Node& node, SeenThen then) {
    const QVariantList firstCharacter = {qint32(0), quint32(ATSPI_TEXT_GRANULARITY_CHAR)};
    call(node, ATSPI_DBUS_INTERFACE_TEXT, "GetStringAtOffset", firstCharacter, [this, node, then](const QDBusMessage& shown) {
        if (!isReply(shown, "sii")) return then(timedOut(shown) ? Seen::unknown : Seen::plainField);
        const QString character = shown.arguments().at(0).toString();
        if (character.isEmpty()) return then(Seen::plainField);
        const QVariantList range = {shown.arguments().at(1), shown.arguments().at(2)};
        call(node, ATSPI_DBUS_INTERFACE_TEXT, "GetText", range, [character, then](const QDBusMessage& held) {
            if (!isReply(held, "s")) return then(timedOut(held) ? Seen::unknown : Seen::plainField);
            then(held.arguments().at(0).toString() == character ? Seen::plainField : Seen::password);
        });
    });
}

}  // namespace quillory::accessibility
