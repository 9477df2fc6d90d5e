// The program recording on an X display loses its session bus (the bus daemon dies): it stops
// recording, says so on standard error and ends with a failure status, and the library it
// recorded into opens undamaged with a row for every picture on disk.
#include "app_shell/program.h"
#include "core/store/history_store.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace quillory {
namespace {

using testing::Home;
using testing::Program;

// A session bus of the test's own with nothing to start on demand, running until killed.
class PrivateBus {
public:
    explicit PrivateBus(const std::filesystem::path& folder) {
        const std::filesystem::path config = folder / "bus.conf";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
            << (folder / "bus").string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + QString::fromStdString(config.string()),
                                                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(Program::patience) && daemon_.waitForReadyRead(Program::patience))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() { kill(); }

    QString address() const { return address_; }
    // Ends the daemon at once, as a crash would.
    void kill() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.kill();
        daemon_.waitForFinished(Program::patience);
    }

private:
    QProcess daemon_;
    QString address_;
};

TEST(SessionBusLoss, LosingItWhileRecordingEndsTheProgramWithAFailureAndKeepsTheLibrary) {
    Home home;
    home.setSetting("recordsAtLaunch", true);
    PrivateBus bus(home.path("runtime"));
    ASSERT_FALSE(bus.address().isEmpty()) << "the private bus started";

    QProcessEnvironment environment = home.environment(false);
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    const std::filesystem::path errors = home.path("tmp") / "stderr";
    environment.insert("QUILLORY_TEST_ERRORS", QString::fromStdString(errors.string()));
    // Standard error goes to a file; the shell hands the process over to the program.
    Program quillory(home, QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("exec \"$0\" 2>\"$QUILLORY_TEST_ERRORS\""),
                      QStringLiteral(QUILLORY_PROGRAM)},
                     environment);
    ASSERT_TRUE(quillory.answers());
    // A terminal in front whose text keeps changing, so that there is always a screen to keep.
    QProcess terminal;
    terminal.setProcessEnvironment(environment);
    terminal.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                                             QStringLiteral("while :; do date +%T.%N; sleep 0.3; done")});
    ASSERT_TRUE(terminal.waitForStarted(Program::patience));

    // Recording: the first screenshot is saved.
    const std::filesystem::path library = home.path("data") / "Quillory";
    QElapsedTimer waited;
    waited.start();
    // The first screenshot is read before it is saved, which a sanitizer build on a busy machine
    // can hold past the usual patience.
    while (HistoryStore::picturesIn(library / "Images") == 0 && waited.elapsed() < 3 * Program::patience &&
           quillory.isRunning())
        usleep(50'000);
    ASSERT_GT(HistoryStore::picturesIn(library / "Images"), 0u) << "the program records";

    bus.kill();
    EXPECT_EQ(quillory.exitCode(), 1);
    QFile said(QString::fromStdString(errors.string()));
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    EXPECT_TRUE(said.readAll().contains("quillory: the session bus went away; recording stopped\n"));

    terminal.kill();
    terminal.waitForFinished(Program::patience);

    const auto store = HistoryStore::openReadingOnly(library);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->damagedParts(), std::vector<std::string>{});
    EXPECT_EQ(static_cast<std::size_t>(store->stats().count), HistoryStore::picturesIn(library / "Images"));
}

}  // namespace
}  // namespace quillory
