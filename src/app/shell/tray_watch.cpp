/*
 * Emits trayMayHaveAppeared() when a tray may have arrived. The constructor sets up two sources: a
 * session-bus watcher for the StatusNotifierWatcher name and, on X11 only, a native event filter.
 * The filter looks for the MANAGER client message that announces a new owner of the default
 * screen's tray selection. The X11 part needs the root window and both atoms, and no filter is
 * installed when either atom is missing.
 */
#include "app/shell/tray_watch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace quillory {

namespace {

std::uint32_t atom(xcb_connection_t* connection, const QByteArray& name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // A failed intern gives 0, which the constructor treats as no atom; xcb allocates the reply
    // with malloc, so it is freed here.
    if (!reply) return 0;
    const std::uint32_t found = reply->atom;
    std::free(reply);
    return found;
}

}  // namespace

TrayWatch::TrayWatch(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, only the X11 path can signal.
    if (bus.isConnected()) {
        bus_ = new QDBusServiceWatcher(QString::fromLatin1(statusNotifierWatcher), bus,
                                       QDBusServiceWatcher::WatchForRegistration, this);
        connect(bus_, &QDBusServiceWatcher::serviceRegistered, this, &TrayWatch::trayMayHaveAppeared);
    }
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Off X11 the constructor stops here, with the atoms left at 0.
    if (!x11 || !x11->connection()) return;
    // The tray's selection is per screen; Qt's windows live on the default one. Qt already
    // listens to the root window's structure (for its own tray icons), so the MANAGER message
    // reaches this client.
    xcb_connection_t* connection = x11->connection();
    char* host = nullptr;
    int display = 0;
    int screenNumber = 0;
    // The screen number comes from DISPLAY: ":0.1" gives screen 1 and the selection
    // _NET_SYSTEM_TRAY_S1; an unparsable value gives screen 0.
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber)) screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps the roots iterator to that screen; a number past the last screen leaves rem at 0, and
    // the X11 watch stays off.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return;
    root_ = screens.data->root;
    manager_ = atom(connection, "MANAGER");
    selection_ = atom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber));
    // The filter is installed only when both atoms exist, the same condition the destructor uses
    // to remove it.
    if (manager_ && selection_) QCoreApplication::instance()->installNativeEventFilter(this);
}

TrayWatch::~TrayWatch() {
    // The application may already be gone at destruction, and then there is nothing to remove the
    // filter from.
    if (manager_ && selection_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit of response_type marks an event sent with SendEvent, as a MANAGER broadcast is;
    // masking it lets such events match.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // data: the time, the selection, the owner's window.
    if (client->window == root_ && client->type == manager_ && client->format == 32 && client->data.data32[1] == selection_) {
        // Qt takes the new owner after this filter; look once it has.
        QMetaObject::invokeMethod(this, &TrayWatch::trayMayHaveAppeared, Qt::QueuedConnection);
    }
    // Always false, so Qt still handles every event itself, this MANAGER message included.
    return false;
}

}  // namespace quillory
