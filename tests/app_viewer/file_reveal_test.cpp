// Showing a screenshot's file in the file manager: over the session bus when a file manager
// answers there, else its folder is opened.
#include "app/views/workspace/viewer/file_reveal.h"
#include "fake_file_manager.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "support/scratch.h"
#include "viewer_fixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>

namespace quillory {
namespace {

// A bus of the test's own, on which no file manager is registered. It starts no service
// either: a bus with the machine's session configuration would start the file manager installed
// there (Dolphin, Nautilus), which would answer in place of the folder being opened and stay
// running after the test.
class PrivateBus {
public:
    // Writes the bus configuration into the temporary folder, listening on a socket there, letting
    // any client own any name and send anywhere, and naming no service directories; dbus-daemon
    // runs without forking and prints its address.
    PrivateBus() {
        const std::filesystem::path config = folder_.path() / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 "  \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <type>session</type>\n"
                                 "  <listen>unix:dir=" << folder_.path().string() << "</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + QString::fromStdString(config.string()),
                                                      QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        // If the daemon fails to start or prints nothing within 10,000 ms, the address stays empty
        // and started() reports false, which each test asserts before going on.
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10'000)) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // The named connections are dropped before the daemon is killed; Qt keeps named connections,
    // so a later connectToBus with the same name would otherwise get the connection to this dead
    // bus.
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("reveal-test"));
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
        daemon_.kill();
        daemon_.waitForFinished();
    }
    // Calls with the same name share one connection; the fake file manager passes its own name so
    // it is a separate client on the bus.
    QDBusConnection connection(const QString& name = QStringLiteral("reveal-test")) const {
        return QDBusConnection::connectToBus(address_, name);
    }
    bool started() const { return !address_.isEmpty(); }

private:
    testing::TempFolder folder_;
    QProcess daemon_;
    QString address_;
};

// The file is never created; the tests compare only the addresses handed to the bus or opened.
class FileRevealTest : public testing::ViewTest {
protected:
    testing::TempFolder folder_;
    std::filesystem::path file_ = folder_.path() / "Images" / "A.jpg";
};

TEST_F(FileRevealTest, WithoutABusTheFolderOpens) {
    testing::OpenedAddresses opened({"file"});
    // A connection that was never made counts as no bus: the folder holding the file is expected
    // to be opened at once, before show returns.
    FileReveal::show(file_, QDBusConnection(QStringLiteral("never connected")));
    ASSERT_EQ(opened.opened.size(), 1u);
    EXPECT_EQ(opened.opened[0], QUrl::fromLocalFile(QString::fromStdString((folder_.path() / "Images").string())));
}

TEST_F(FileRevealTest, WhenNoFileManagerAnswersTheFolderOpens) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) << "dbus-daemon is a test dependency";
    PrivateBus bus;
    ASSERT_TRUE(bus.started());
    const QDBusConnection connection = bus.connection();
    ASSERT_TRUE(connection.isConnected());
    // Only the bus's own name is expected to be activatable, so no file manager can be started in
    // reply to the call.
    const QDBusReply<QStringList> startable = connection.interface()->activatableServiceNames();
    ASSERT_TRUE(startable.isValid()) << startable.error().message().toStdString();
    EXPECT_EQ(startable.value(), QStringList{QStringLiteral("org.freedesktop.DBus")})
        << "the bus starts none of the machine's services";
    testing::OpenedAddresses opened({"file"});
    FileReveal::show(file_, connection);
    // The bus is asked without waiting: nothing is opened when show returns, and the folder opens
    // later from the event loop once no file manager has answered.
    EXPECT_TRUE(opened.opened.empty()) << "the bus is asked first";
    ASSERT_TRUE(testing::spinUntil([&] { return !opened.opened.empty(); }));
    EXPECT_EQ(opened.opened[0], QUrl::fromLocalFile(QString::fromStdString((folder_.path() / "Images").string())));
}

TEST_F(FileRevealTest, AFileManagerOnTheBusShowsTheFileSelected) {
    PrivateBus bus;
    ASSERT_TRUE(bus.started());
    testing::FakeFileManager manager;
    QDBusConnection managerConnection = bus.connection(QStringLiteral("file-manager"));
    ASSERT_TRUE(managerConnection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                                 QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(managerConnection.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    testing::OpenedAddresses opened({"file"});
    // A space and a '#' in the name check that the file is sent fully percent-encoded, so '#' is
    // not read as the start of a fragment.
    const std::filesystem::path odd = folder_.path() / "Images" / "a b#c.jpg";
    FileReveal::show(odd, bus.connection());
    ASSERT_TRUE(testing::spinUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(odd.string())).toString(QUrl::FullyEncoded)});
    // Runs pending events once more so that a late fallback would show up; the folder is expected
    // not to open once a file manager has taken the item.
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.opened.empty());
}

}  // namespace
}  // namespace quillory

#include "moc_fake_file_manager.cpp"
