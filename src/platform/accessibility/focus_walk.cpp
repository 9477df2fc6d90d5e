#include "platform/accessibility/focus_walk.h"

#include "platform/accessibility/focus_events.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace quillory::accessibility {
namespace {

// Bounds on the walk where the application cannot search itself, so that a huge tree costs
// a bounded number of calls; a tree beyond them is answered `unknown`.
constexpr std::size_t maximumDepth = 32;
constexpr std::size_t maximumNodes = 1500;
constexpr std::size_t maximumChildren = 256;

// A Collection match rule, "(aiia{ss}iaiiasib)": objects in all of `states`, of any of
// `roles`, with any attributes and interfaces.
struct MatchRule {
    QList<qint32> states;
    QList<qint32> roles;
};

QList<qint32> bits(std::size_t words, int bit) {
    QList<qint32> set(static_cast<qsizetype>(words), 0);
    set[bit / 32] = static_cast<qint32>(1u << (bit % 32));
    return set;
}

}  // namespace
}  // namespace quillory::accessibility

Q_DECLARE_METATYPE(quillory::accessibility::MatchRule)

namespace quillory::accessibility {
namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const MatchRule& rule) {
    argument.beginStructure();
    argument << rule.states << qint32(ATSPI_Collection_MATCH_ALL) << QMap<QString, QString>()
             << qint32(ATSPI_Collection_MATCH_ALL) << rule.roles << qint32(ATSPI_Collection_MATCH_ANY) << QStringList()
             << qint32(ATSPI_Collection_MATCH_ALL) << false;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MatchRule&) { return argument; }

QVariant focusedPasswordFields() {
    static const bool registered = [] {
        qDBusRegisterMetaType<MatchRule>();
        return true;
    }();
    (void)registered;
    return QVariant::fromValue(MatchRule{bits(2, ATSPI_STATE_FOCUSED), bits(4, ATSPI_ROLE_PASSWORD_TEXT)});
}

}  // namespace

FocusWalk::FocusWalk(QDBusConnection bus, FocusRequest request, Applications& applications, QObject* parent)
    : BusWalk(std::move(bus), request.terms, applications, parent), request_(std::move(request)) {}

void FocusWalk::found(const Node& application) { search(application); }

void FocusWalk::missing(bool late) { answer(late ? PasswordFocus::unknown : PasswordFocus::elsewhere); }

void FocusWalk::answer(PasswordFocus focus) {
    if (settle()) request_.answer(focus);
}

void FocusWalk::search(const Node& application) {
    const QVariantList arguments = {focusedPasswordFields(), quint32(ATSPI_Collection_SORT_ORDER_CANONICAL), qint32(1), true};
    call(application, ATSPI_DBUS_INTERFACE_COLLECTION, "GetMatches", arguments, [this, application](const QDBusMessage& reply) {
        if (const auto matches = referencesIn(reply)) {
            return answer(nodesIn(*matches, application.service, 1).empty() ? PasswordFocus::elsewhere : PasswordFocus::password);
        }
        if (timedOut(reply)) return answer(PasswordFocus::unknown);
        // No Collection here (Qt, GTK 4): look for the focus.
        if (request_.events) {
            if (const auto path = request_.events->focused(application.service)) return readHinted(application, {application.service, *path});
        }
        listWindows(application);
    });
}

void FocusWalk::listWindows(const Node& application) {
    call(application, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren", {}, [this, application](const QDBusMessage& reply) {
        const auto children = referencesIn(reply);
        if (!children) return answer(timedOut(reply) ? PasswordFocus::unknown : PasswordFocus::elsewhere);
        visitLevel(childrenIn(*children, application.service));
    });
}

// Objects that do not say they are showing are looked into too: GTK 4 says so of no container,
// only of its windows.
void FocusWalk::visitLevel(std::vector<Node> nodes) {
    if (nodes.empty()) return giveUp();
    ++depth_;
    visited_ += nodes.size();
    childrenOf_.assign(nodes.size(), {});
    levelCalls_ = static_cast<int>(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node node = nodes[i];
        call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", {}, [this, i, node](const QDBusMessage& reply) {
            if (hasState(reply, ATSPI_STATE_FOCUSED)) return readFocused(node, [this, i, node] { visitChildren(i, node); });
            if (timedOut(reply)) incomplete_ = true;
            visitChildren(i, node);
        });
    }
}

// More than one object may say it has the focus (Qt's current tab does, beside the field that
// has it): a password field answers at once, and so does a text field, which takes the keys;
// any other object tells nothing, and the walk goes on.
void FocusWalk::readFocused(const Node& node, std::function<void()> otherwise) {
    call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole", {}, [this, node, otherwise](const QDBusMessage& reply) {
        if (timedOut(reply)) return answer(PasswordFocus::unknown);
        const auto role = isReply(reply, "u") ? reply.arguments().at(0).toUInt() : quint32(ATSPI_ROLE_INVALID);
        if (role == ATSPI_ROLE_PASSWORD_TEXT) return answer(PasswordFocus::password);
        if (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) return readShownText(node);
        otherwise();
    });
}

// The object may have lost the focus since without saying so, or have gone: then the walk
// looks for it.
void FocusWalk::readHinted(const Node& application, const Node& node) {
    call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", {}, [this, application, node](const QDBusMessage& reply) {
        if (timedOut(reply)) return answer(PasswordFocus::unknown);
        const auto walk = [this, application] { listWindows(application); };
        if (!hasState(reply, ATSPI_STATE_FOCUSED)) return walk();
        readFocused(node, walk);
    });
}

// A text field whose characters are hidden may say only that it is text (a GTK 4 entry): what
// it shows of its first character (the hiding character) then differs from what it holds. An
// empty field shows nothing to tell it by.
void FocusWalk::readShownText(const Node& node) {
    const QVariantList firstCharacter = {qint32(0), quint32(ATSPI_TEXT_GRANULARITY_CHAR)};
    call(node, ATSPI_DBUS_INTERFACE_TEXT, "GetStringAtOffset", firstCharacter, [this, node](const QDBusMessage& shown) {
        if (!isReply(shown, "sii")) return answer(timedOut(shown) ? PasswordFocus::unknown : PasswordFocus::elsewhere);
        const QString character = shown.arguments().at(0).toString();
        if (character.isEmpty()) return answer(PasswordFocus::elsewhere);
        const QVariantList range = {shown.arguments().at(1), shown.arguments().at(2)};
        call(node, ATSPI_DBUS_INTERFACE_TEXT, "GetText", range, [this, character](const QDBusMessage& held) {
            if (!isReply(held, "s")) return answer(timedOut(held) ? PasswordFocus::unknown : PasswordFocus::elsewhere);
            answer(held.arguments().at(0).toString() == character ? PasswordFocus::elsewhere : PasswordFocus::password);
        });
    });
}

void FocusWalk::visitChildren(std::size_t index, const Node& node) {
    if (depth_ >= maximumDepth) {
        // Whatever lies below is not looked at.
        incomplete_ = true;
        return levelCallDone();
    }
    call(node, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren", {}, [this, index, node](const QDBusMessage& children) {
        if (const auto references = referencesIn(children)) {
            childrenOf_[index] = childrenIn(*references, node.service);
        } else {
            incomplete_ = true;
        }
        levelCallDone();
    });
}

void FocusWalk::levelCallDone() {
    if (--levelCalls_ > 0 || stopped()) return;
    std::vector<Node> next;
    for (auto& children : childrenOf_) {
        for (auto& child : children) next.push_back(std::move(child));
    }
    if (next.size() > maximumNodes - visited_) {
        incomplete_ = true;
        next.resize(maximumNodes - visited_);
    }
    visitLevel(std::move(next));
}

std::vector<BusWalk::Node> FocusWalk::childrenIn(const QList<AccessibleReference>& references, const QString& parentService) {
    std::vector<Node> nodes = nodesIn(references, parentService, maximumChildren + 1);
    if (nodes.size() > maximumChildren) {
        incomplete_ = true;
        nodes.pop_back();
    }
    return nodes;
}

}  // namespace quillory::accessibility
