/*
 * Asks the desktop's file manager over the given bus to show a file selected, and opens the file's
 * folder with the default handler instead when the bus is not connected or the call ends in an
 * error. The call is sent without blocking, and a watcher deletes itself once the reply or the
 * error arrives.
 */
#include "app/views/workspace/viewer/file_reveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace quillory::FileReveal {
namespace {

QUrl fileUrl(const std::filesystem::path& path) { return QUrl::fromLocalFile(QFile::decodeName(path.c_str())); }

void openFolder(const std::filesystem::path& file) { QDesktopServices::openUrl(fileUrl(file.parent_path())); }

}  // namespace

void show(const std::filesystem::path& file, const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        openFolder(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id; here the list holds the one file and
    // the id is left empty.
    call << QStringList{fileUrl(file).toString(QUrl::FullyEncoded)} << QString();
    // A file manager that is not running is started by the bus, which may take a moment.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10'000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, file] {
        if (watcher->isError()) openFolder(file);
        watcher->deleteLater();
    });
}

}  // namespace quillory::FileReveal
