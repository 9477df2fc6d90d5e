// Showing a screenshot's file in the file manager: over the session bus when a file manager
// answers there, else its folder is opened.
#include "app/views/workspace/viewer/file_reveal.h"
#include "fake_file_manager.h"
#include "support/event_loop.h"
#include "support/scratch.h"
#include "viewer_fixture.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>

namespace quillory {
namespace {

// A bus of the test's own, on which no file manager is registered.
class PrivateBus {
public:
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10'000)) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("reveal-test"));
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QDBusConnection connection(const QString& name = QStringLiteral("reveal-test")) const {
        return QDBusConnection::connectToBus(address_, name);
    }
    bool started() const { return !address_.isEmpty(); }

private:
    QProcess daemon_;
    QString address_;
};

class FileRevealTest : public testing::ViewTest {
protected:
    testing::TempFolder folder_;
    std::filesystem::path file_ = folder_.path() / "Images" / "A.jpg";
};

TEST_F(FileRevealTest, WithoutABusTheFolderOpens) {
    testing::OpenedAddresses opened({"file"});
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
    testing::OpenedAddresses opened({"file"});
    FileReveal::show(file_, connection);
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
    const std::filesystem::path odd = folder_.path() / "Images" / "a b#c.jpg";
    FileReveal::show(odd, bus.connection());
    ASSERT_TRUE(testing::spinUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(odd.string())).toString(QUrl::FullyEncoded)});
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.opened.empty());
}

}  // namespace
}  // namespace quillory

#include "moc_fake_file_manager.cpp"
