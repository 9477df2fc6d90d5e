#include "platform/session/session_bus_loss.h"

#include <gio/gio.h>

namespace quillory {

namespace {

void closed(GDBusConnection*, gboolean, GError*, gpointer watch) {
    // Posted, so that whatever the application does about it runs outside GLib's dispatch.
    auto* self = static_cast<SessionBusLoss*>(watch);
    QMetaObject::invokeMethod(self, [self] { Q_EMIT self->lost(); }, Qt::QueuedConnection);
}

}  // namespace

SessionBusLoss::SessionBusLoss(QObject* parent) : QObject(parent) {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        // No session bus: nothing to lose.
        g_clear_error(&error);
        return;
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    connection_ = connection;
    handler_ = g_signal_connect(connection, "closed", G_CALLBACK(closed), this);
    // Closed before the handler was there: the signal has gone by.
    if (g_dbus_connection_is_closed(connection)) closed(connection, TRUE, nullptr, this);
}

SessionBusLoss::~SessionBusLoss() {
    if (!connection_) return;
    auto* connection = static_cast<GDBusConnection*>(connection_);
    g_signal_handler_disconnect(connection, handler_);
    g_object_unref(connection);
}

}  // namespace quillory
