// A small application that shows itself on the accessibility bus the way a web browser
// does: an application with windows, toolbars, an address entry and documents that name
// their address. The page-address tests start it with the parts they need:
//   --title TEXT                 name of the active window
//   --document URL               the page the active window shows
//   --attribute NAME             the document attribute that holds it (DocURL by default)
//   --background-document URL   a page of a tab that is not showing, before the shown one
//   --inactive-window URL        another window, listed first, showing this page
//   --entry TEXT                 an address entry in the toolbar holding this text
//   --no-windows                 the application has no windows
//   --empty-window               the active window has no contents
//   --null-contents              the active window lists a null child, as Chromium does
//                                without renderer accessibility
//   --unregistered               never tells the registry it is there
//   --silent                     answers nothing on its objects
//   --active-once-greeted        marks its window active only after an assistive
//                                technology asked for its bus address, as Chromium does
//   --field password|plain|hidden|widget|socket
//                                a password field, a plain one holding text, a plain one
//                                whose characters are hidden, a widget of no particular kind
//                                (a terminal), or a container that holds content another
//                                process plugs in (GTK's socket), in the active window has the
//                                keyboard focus
//   --page-focused               the shown page says it has the keyboard focus, and nothing
//                                inside it does, as Firefox's does when it joins the bus after
//                                a field of the page took the focus
//   --announce                   says on the bus, again and again, that the field (or the
//                                page, with --page-focused) took the focus, as a toolkit does
//                                when it moves there
//   --announce-window            the active window says it has the keyboard focus too, around
//                                what has it inside, and says so on the bus again and again, as
//                                a browser does of its window before the object inside that
//                                takes the focus
//   --collection                 searches itself for focused objects (Collection), as GTK 3
//                                and browsers do
//   --endless-role-search        never answers a search for objects of given roles, as one
//                                through every cell of a LibreOffice sheet takes seconds
// It prints "ready" once the registry knows it, and "asked MEMBER" for every call it gets.
#include "platform/accessibility/accessible_reference.h"

#include <atspi/atspi-constants.h>

#include <QCoreApplication>
#include <QTimer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using quillory::accessibility::AccessibleReference;

namespace {

const QString base = QStringLiteral("/org/a11y/atspi/accessible");

struct Node {
    int role = ATSPI_ROLE_PANEL;
    QString name;
    quint32 states = 1u << ATSPI_STATE_VISIBLE;
    std::vector<int> children;
    QMap<QString, QString> documentAttributes;
    bool hasDocument = false;
    QString text;
    bool hasText = false;
    bool hidden = false;  // shows each character of its text as a dot
    bool nullChild = false;
};

class Tree : public QDBusVirtualObject {
public:
    std::vector<Node> nodes;  // the root first
    bool silent = false;
    bool collection = false;
    bool endlessRoleSearch = false;
    bool activeOnceGreeted = false;
    bool greeted = false;

    int add(Node node, int parent) {
        nodes.push_back(std::move(node));
        const int index = static_cast<int>(nodes.size()) - 1;
        if (parent >= 0) nodes[static_cast<std::size_t>(parent)].children.push_back(index);
        return index;
    }

    static QString pathOf(int index) { return index == 0 ? base + "/root" : base + "/" + QString::number(index); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::printf("asked %s\n", qPrintable(message.member()));
        std::fflush(stdout);
        if (silent) return true;
        const Node* node = nodeAt(message.path());
        if (!node) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), "no such object"));
            return true;
        }
        const QString member = message.member();
        const QString interface = message.interface();
        if (interface == ATSPI_DBUS_INTERFACE_ACCESSIBLE && member == "GetChildren") {
            QList<AccessibleReference> children;
            for (const int child : node->children) children.push_back({connection.baseService(), QDBusObjectPath(pathOf(child))});
            if (node->nullChild) children.push_back({connection.baseService(), QDBusObjectPath(ATSPI_DBUS_PATH_NULL)});
            connection.send(message.createReply(QVariant::fromValue(children)));
        } else if (interface == ATSPI_DBUS_INTERFACE_ACCESSIBLE && member == "GetRole") {
            connection.send(message.createReply(static_cast<quint32>(node->role)));
        } else if (interface == ATSPI_DBUS_INTERFACE_ACCESSIBLE && member == "GetState") {
            quint32 states = node->states;
            if (activeOnceGreeted && !greeted) states &= ~(1u << ATSPI_STATE_ACTIVE);
            connection.send(message.createReply(QVariant::fromValue(QList<quint32>{states, 0})));
        } else if (interface == ATSPI_DBUS_INTERFACE_APPLICATION && member == "GetApplicationBusAddress" && node == &nodes[0]) {
            greeted = true;
            connection.send(message.createReply(QStringLiteral("unix:path=/nonexistent")));
        } else if (interface == "org.freedesktop.DBus.Properties" && member == "Get" &&
                   message.arguments().value(1).toString() == "Name") {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(node->name))));
        } else if (interface == ATSPI_DBUS_INTERFACE_DOCUMENT && member == "GetAttributes" && node->hasDocument) {
            connection.send(message.createReply(QVariant::fromValue(node->documentAttributes)));
        } else if (interface == ATSPI_DBUS_INTERFACE_TEXT && member == "GetText" && node->hasText) {
            connection.send(message.createReply(node->text));
        } else if (interface == ATSPI_DBUS_INTERFACE_TEXT && member == "GetStringAtOffset" && node->hidden) {
            connection.send(message.createReply({QStringLiteral("\u2022"), qint32(0), qint32(1)}));
        } else if (interface == "org.freedesktop.DBus.Properties" && member == "Get" &&
                   message.arguments().value(1).toString() == "Parent") {
            const QVariant parent = QVariant::fromValue(parentOf(node, connection));
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(parent))));
        } else if (interface == ATSPI_DBUS_INTERFACE_COLLECTION && member == "GetMatches" && collection) {
            if (endlessRoleSearch && namesRoles(message)) return true;
            connection.send(message.createReply(QVariant::fromValue(focusedMatches(message, connection))));
        } else {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), "not here"));
        }
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

private:
    AccessibleReference parentOf(const Node* node, const QDBusConnection& connection) const {
        if (node == &nodes[0]) return {QStringLiteral(ATSPI_DBUS_NAME_REGISTRY), QDBusObjectPath(ATSPI_DBUS_PATH_ROOT)};
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const auto& children = nodes[i].children;
            const int index = static_cast<int>(node - nodes.data());
            if (std::find(children.begin(), children.end(), index) != children.end())
                return {connection.baseService(), QDBusObjectPath(pathOf(static_cast<int>(i)))};
        }
        return {connection.baseService(), QDBusObjectPath(ATSPI_DBUS_PATH_NULL)};
    }

    // Whether a search's rule names roles.
    static bool namesRoles(const QDBusMessage& message) {
        const QDBusArgument rule = message.arguments().value(0).value<QDBusArgument>();
        QList<qint32> states, roles;
        qint32 ignored = 0;
        QMap<QString, QString> attributes;
        rule.beginStructure();
        rule >> states >> ignored >> attributes >> ignored >> roles;
        return std::any_of(roles.begin(), roles.end(), [](qint32 word) { return word != 0; });
    }

    // The focused objects inside the one asked, in the order of the tree, of the password-text
    // role when the rule names roles.
    QList<AccessibleReference> focusedMatches(const QDBusMessage& message, const QDBusConnection& connection) const {
        const bool passwordOnly = namesRoles(message);
        QList<AccessibleReference> found;
        const std::function<void(const Node&)> inside = [&](const Node& parent) {
            for (const int child : parent.children) {
                const Node& node = nodes[static_cast<std::size_t>(child)];
                if ((node.states & (1u << ATSPI_STATE_FOCUSED)) && (!passwordOnly || node.role == ATSPI_ROLE_PASSWORD_TEXT))
                    found.push_back({connection.baseService(), QDBusObjectPath(pathOf(child))});
                inside(node);
            }
        };
        inside(*nodeAt(message.path()));
        return found;
    }

    const Node* nodeAt(const QString& path) const {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (pathOf(static_cast<int>(i)) == path) return &nodes[i];
        }
        return nullptr;
    }
};

Node document(const QString& attribute, const QString& address, bool showing, bool focused = false) {
    Node node;
    node.role = ATSPI_ROLE_DOCUMENT_WEB;
    if (showing) node.states |= 1u << ATSPI_STATE_SHOWING;
    if (focused) node.states |= 1u << ATSPI_STATE_FOCUSABLE | 1u << ATSPI_STATE_FOCUSED;
    node.hasDocument = true;
    node.documentAttributes = {{QStringLiteral("MimeType"), QStringLiteral("text/html")}, {attribute, address}};
    return node;
}

// A window in the shape Firefox gives one: its own (chrome) document, a menu, a toolbar
// and the page deep inside panels.
void addWindow(Tree& tree, const QString& title, bool active, const QString& attribute, const QString& address,
               const QString& background, const std::optional<QString>& entry, bool empty, bool nullChild,
               bool pageFocused = false) {
    Node frame;
    frame.role = ATSPI_ROLE_FRAME;
    frame.name = title;
    frame.states |= 1u << ATSPI_STATE_SHOWING;
    if (active) frame.states |= 1u << ATSPI_STATE_ACTIVE;
    frame.hasDocument = true;
    frame.documentAttributes = {{attribute, QStringLiteral("chrome://browser/content/browser.xhtml")}};
    frame.nullChild = nullChild;
    const int window = tree.add(frame, 0);
    if (empty || nullChild) return;

    Node menu;
    menu.role = ATSPI_ROLE_MENU;
    const int menuIndex = tree.add(menu, window);
    tree.add(document(attribute, QStringLiteral("https://menu.example/"), true), menuIndex);

    Node toolbar;
    toolbar.role = ATSPI_ROLE_TOOL_BAR;
    const int toolbarIndex = tree.add(toolbar, window);
    if (entry) {
        Node field;
        field.role = ATSPI_ROLE_ENTRY;
        field.states |= 1u << ATSPI_STATE_SHOWING;
        field.text = *entry;
        field.hasText = true;
        tree.add(field, toolbarIndex);
    }

    const int content = tree.add(Node{}, window);
    for (const auto& [page, showing] : {std::pair{background, false}, std::pair{address, true}}) {
        if (page.isEmpty()) continue;
        Node scroll;
        scroll.role = ATSPI_ROLE_SCROLL_PANE;
        Node frameInside;
        frameInside.role = ATSPI_ROLE_INTERNAL_FRAME;
        const int inside = tree.add(frameInside, tree.add(scroll, content));
        tree.add(document(attribute, page, showing, showing && pageFocused), inside);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    quillory::accessibility::registerAccessibleTypes();

    QStringList arguments = application.arguments().mid(1);
    auto option = [&arguments](const QString& name) -> std::optional<QString> {
        const auto at = arguments.indexOf(name);
        if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
        return arguments.at(at + 1);
    };
    auto flag = [&arguments](const QString& name) { return arguments.contains(name); };

    QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (address.isEmpty()) {
        const auto reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        address = reply.arguments().value(0).toString();
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("fake-browser"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake browser: no accessibility bus\n");
        return 1;
    }

    Tree tree;
    tree.silent = flag("--silent");
    tree.activeOnceGreeted = flag("--active-once-greeted");
    tree.collection = flag("--collection");
    tree.endlessRoleSearch = flag("--endless-role-search");
    Node root;
    root.role = ATSPI_ROLE_APPLICATION;
    root.name = QStringLiteral("Fake Browser");
    tree.add(root, -1);
    const QString attribute = option("--attribute").value_or(QStringLiteral("DocURL"));
    if (!flag("--no-windows")) {
        if (const auto other = option("--inactive-window")) addWindow(tree, "Other — Fake Browser", false, attribute, *other, {}, {}, false, false);
        addWindow(tree, option("--title").value_or(QStringLiteral("Example — Fake Browser")), true, attribute,
                  option("--document").value_or(QString()), option("--background-document").value_or(QString()),
                  option("--entry"), flag("--empty-window"), flag("--null-contents"), flag("--page-focused"));
    }
    if (const auto field = option("--field")) {
        Node entry;
        entry.role = *field == "password" ? ATSPI_ROLE_PASSWORD_TEXT
                     : *field == "widget"  ? ATSPI_ROLE_FILLER
                     : *field == "socket"  ? ATSPI_ROLE_PANEL
                                           : ATSPI_ROLE_ENTRY;
        entry.states |= 1u << ATSPI_STATE_SHOWING | 1u << ATSPI_STATE_FOCUSABLE | 1u << ATSPI_STATE_FOCUSED;
        entry.text = QStringLiteral("someone");
        entry.hasText = *field != "widget" && *field != "socket";
        entry.hidden = *field == "hidden";
        // In the toolbar of the active window, the last one listed.
        int toolbar = 0;
        for (std::size_t i = 0; i < tree.nodes.size(); ++i)
            if (tree.nodes[i].role == ATSPI_ROLE_TOOL_BAR) toolbar = static_cast<int>(i);
        tree.add(entry, toolbar);
    }
    bus.registerVirtualObject(base, &tree, QDBusConnection::SubPath);

    if (!flag("--unregistered")) {
        auto embed = QDBusMessage::createMethodCall(ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_ROOT, ATSPI_DBUS_INTERFACE_SOCKET,
                                                    QStringLiteral("Embed"));
        embed.setArguments({QVariant::fromValue(AccessibleReference{bus.baseService(), QDBusObjectPath(Tree::pathOf(0))})});
        const QDBusMessage reply = bus.call(embed);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "fake browser: the registry refused: %s\n", qPrintable(reply.errorMessage()));
            return 1;
        }
    }
    // A listener may begin at any time: it hears the next one.
    QTimer announcing;
    // The object that has the focus: the field, added last, or the page.
    int focused = -1;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
        if (tree.nodes[i].states & (1u << ATSPI_STATE_FOCUSED)) focused = static_cast<int>(i);
    if (flag("--announce-window")) {
        for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
            if (tree.nodes[i].role == ATSPI_ROLE_FRAME && (tree.nodes[i].states & (1u << ATSPI_STATE_ACTIVE))) {
                tree.nodes[i].states |= 1u << ATSPI_STATE_FOCUSABLE | 1u << ATSPI_STATE_FOCUSED;
                focused = static_cast<int>(i);
            }
        }
    }
    if ((flag("--announce") || flag("--announce-window")) && focused >= 0) {
        const QString field = Tree::pathOf(focused);
        QObject::connect(&announcing, &QTimer::timeout, [&bus, field] {
            QDBusMessage event = QDBusMessage::createSignal(field, ATSPI_DBUS_INTERFACE_EVENT_OBJECT, QStringLiteral("StateChanged"));
            event.setArguments({QStringLiteral("focused"), qint32(1), qint32(0), QVariant::fromValue(QDBusVariant(qint32(0))),
                                QVariant::fromValue(QVariantMap())});
            bus.send(event);
        });
        announcing.start(100);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
