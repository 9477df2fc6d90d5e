/*
 * Shows a folder by sending the FileManager1 ShowFolders call over D-Bus with the folder's file
 * URL and an empty startup id. When the bus is not connected, or the call answers with an error,
 * the Opener receives the URL instead. The call is asynchronous, and its watcher deletes itself
 * once the reply arrives.
 */
#include "app/settings/file_manager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>

namespace quillory::FileManager {

void openWithDesktop(const QUrl& url) { QDesktopServices::openUrl(url); }

void showFolder(const std::filesystem::path& folder, const QDBusConnection& bus, Opener fallback) {
    // QFile::decodeName turns the path's local 8-bit bytes into a QString before it becomes a file
    // URL.
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(folder.c_str()));
    if (!bus.isConnected()) {
        fallback(url);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    // The second argument is the startup-notification id, left empty here.
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager that is still being started by the bus must not hold
    // the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The watcher is both the sender and the context, so the lambda goes away with it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [url, fallback = std::move(fallback)](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) fallback(url);
                         // The watcher is deleted after any reply, success or error, so none is
                         // left behind.
                         finished->deleteLater();
                     });
}

}  // namespace quillory::FileManager
