/*
 * Tests FileManager::showFolder, which asks the org.freedesktop.FileManager1 service on a given
 * D-Bus connection to show a folder and otherwise hands the folder's URL to a fallback callback. A
 * virtual object registered on the session bus stands in for the service and records the
 * ShowFolders arguments it receives. The fallback is checked twice: once where no service owns the
 * name, and once where the connection never reached a bus. The first two tests spin the event loop
 * until a result appears, while the unconnected case expects the fallback before showFolder
 * returns.
 */
#include "app/settings/file_manager.h"

#include "support/event_loop.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>

#include <optional>

using namespace quillory;
using quillory::testing::ensureCoreApplication;
using quillory::testing::spinUntil;

namespace {

const QString service = QStringLiteral("org.freedesktop.FileManager1");
const QString path = QStringLiteral("/org/freedesktop/FileManager1");

// The file manager's object: records the folders it is asked to show.
class FakeFileManager : public QDBusVirtualObject {
public:
    // Empty until a ShowFolders call arrives; the tests spin until it holds a value.
    std::optional<QStringList> shown;
    // Starts as "unset", so finding it empty proves the caller sent an empty startup id.
    QString startupId = QStringLiteral("unset");

    // Only ShowFolders on the FileManager1 interface is taken; anything else returns false and
    // stays unhandled. Argument 0 holds the URIs and argument 1 the startup id, and the empty
    // reply lets the caller's call complete.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != service || message.member() != QLatin1String("ShowFolders")) return false;
        shown = message.arguments().value(0).toStringList();
        startupId = message.arguments().value(1).toString();
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

class FileManagerTest : public ::testing::Test {
protected:
    // The bus connections and spinUntil need a core application in the process.
    void SetUp() override { ensureCoreApplication(); }
};

TEST_F(FileManagerTest, TheFileManagerIsAskedToShowTheFolder) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeFileManager manager;
    // The object is registered before the name is taken, so a call arriving as soon as the name is
    // owned finds it.
    ASSERT_TRUE(bus.registerVirtualObject(path, &manager));
    ASSERT_TRUE(bus.registerService(service));
    std::optional<QUrl> openedInstead;
    FileManager::showFolder("/home/ann/My Library/Quillory", bus, [&](const QUrl& url) { openedInstead = url; });
    ASSERT_TRUE(spinUntil([&] { return manager.shown.has_value(); }));
    // The path goes over as a file URI, with the space encoded as %20.
    EXPECT_EQ(*manager.shown, QStringList{QStringLiteral("file:///home/ann/My%20Library/Quillory")});
    EXPECT_EQ(manager.startupId, QString());
    // Runs any late fallback before checking that none came, since the service did answer.
    QCoreApplication::processEvents();
    EXPECT_EQ(openedInstead, std::nullopt);
    // Releases the name and the object so later tests see no file manager.
    bus.unregisterService(service);
    bus.unregisterObject(path);
}

// The launcher's buses start none of the machine's services: an installed file manager
// (Dolphin, Nautilus) would otherwise be started to answer here, and stay running.
TEST_F(FileManagerTest, WithoutAFileManagerOnTheBusTheFolderIsOpened) {
    // Precondition: only the bus daemon itself is activatable on either bus, so no installed
    // service can start up to answer ShowFolders.
    for (const QDBusConnection& bus : {QDBusConnection::sessionBus(), QDBusConnection::systemBus()}) {
        ASSERT_TRUE(bus.isConnected());
        const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
        ASSERT_TRUE(startable.isValid()) << startable.error().message().toStdString();
        EXPECT_EQ(startable.value(), QStringList{QStringLiteral("org.freedesktop.DBus")}) << bus.name().toStdString();
    }
    std::optional<QUrl> opened;
    FileManager::showFolder("/home/ann/Quillory", QDBusConnection::sessionBus(), [&](const QUrl& url) { opened = url; });
    // With no owner of the name, the call fails and the fallback receives the folder's local-file
    // URL.
    ASSERT_TRUE(spinUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(*opened, QUrl::fromLocalFile(QStringLiteral("/home/ann/Quillory")));
}

TEST_F(FileManagerTest, WithoutABusTheFolderIsOpenedAtOnce) {
    // A socket path that does not exist, so this connection is never connected.
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    std::optional<QUrl> opened;
    FileManager::showFolder("/home/ann/Quillory", none, [&](const QUrl& url) { opened = url; });
    // No spinning here: the fallback has already run inside showFolder.
    EXPECT_EQ(opened, QUrl::fromLocalFile(QStringLiteral("/home/ann/Quillory")));
}

}  // namespace
