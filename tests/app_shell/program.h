// The real program started as a child process in a home of its own: its configuration, data,
// cache, runtime and temporary folders lie in a temporary folder, no D-Bus bus is reachable (no keyring,
// no portal, no logind), and it runs on the offscreen platform unless a display is given.
//
//   Home home;
//   Program quillory(home, {"--demo"});
//   ASSERT_TRUE(quillory.answers());       // up and in its event loop
//   quillory.signal(SIGTERM);
//   EXPECT_EQ(quillory.exitCode(), 0);
#pragma once

#include "app/shell/single_instance.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory::testing {

// The folders of one user.
class Home {
public:
    Home() {
        for (const char* folder : {"config", "data", "cache", "runtime", "tmp"}) std::filesystem::create_directories(path(folder));
        ::chmod(path("runtime").c_str(), 0700);
    }

    std::filesystem::path path(const char* folder) const { return folder_.path() / folder; }
    QString runtime() const { return QString::fromStdString(path("runtime").string()); }
    QString settingsFile() const { return QString::fromStdString((path("config") / "Quillory" / "Quillory.conf").string()); }

    // Writes settings as another process would: the file is read and rewritten at once.
    void setSetting(const QString& key, const QVariant& value) const {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }
    bool hasSetting(const QString& key) const { return QSettings(settingsFile(), QSettings::IniFormat).contains(key); }

    QProcessEnvironment environment(bool offscreen) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto folder = [this](const char* name) { return QString::fromStdString(path(name).string()); };
        environment.insert("HOME", QString::fromStdString(folder_.path().string()));
        environment.insert("XDG_CONFIG_HOME", folder("config"));
        environment.insert("XDG_DATA_HOME", folder("data"));
        environment.insert("XDG_CACHE_HOME", folder("cache"));
        environment.insert("XDG_RUNTIME_DIR", folder("runtime"));
        environment.insert("TMPDIR", folder("tmp"));
        const QString noBus = "unix:path=" + folder("runtime") + "/no-bus";
        environment.insert("DBUS_SESSION_BUS_ADDRESS", noBus);
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", noBus);
        environment.insert("OMP_THREAD_LIMIT", "1");
        if (offscreen) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
            environment.remove("DISPLAY");
        } else {
            environment.insert("QT_QPA_PLATFORM", "xcb");
        }
        environment.remove("WAYLAND_DISPLAY");
        return environment;
    }

private:
    TempFolder folder_;
};

class Program {
public:
    // How long the program is given to start, answer or end; a bound, never a measurement.
    static constexpr int patience = 30000;

    Program(const Home& home, const QStringList& arguments, bool offscreen = true)
        : Program(home, QStringLiteral(QUILLORY_PROGRAM), arguments, home.environment(offscreen)) {}
    // Started through `command` (a script or a launcher that ends in the program by exec, so
    // the process is the program's) in `environment`.
    Program(const Home& home, const QString& command, const QStringList& arguments, const QProcessEnvironment& environment)
        : home_(home) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(command, arguments);
        EXPECT_TRUE(process_.waitForStarted(patience));
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(patience);
        }
    }

    qint64 pid() const { return process_.processId(); }

    // Whether the program answers a later start, which it does from its event loop once it
    // has launched (it is given `patience` to get there). The answer shows its main window.
    bool answers() const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < patience && process_.state() == QProcess::Running) {
            if (SingleInstance(home_.runtime()).handOver()) return true;
        }
        return false;
    }

    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }

    // A variable of the environment the program runs in now; none when it is not set.
    std::optional<QString> environmentValue(const QString& name) const {
        QFile file(QStringLiteral("/proc/%1/environ").arg(process_.processId()));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray prefix = name.toLocal8Bit() + '=';
        for (const QByteArray& entry : file.readAll().split('\0')) {
            if (entry.startsWith(prefix)) return QString::fromLocal8Bit(entry.mid(prefix.size()));
        }
        return std::nullopt;
    }

    // The exit code once it ended by itself; none when it did not end in time or crashed.
    std::optional<int> exitCode() {
        if (!process_.waitForFinished(patience) || process_.exitStatus() != QProcess::NormalExit) return std::nullopt;
        return process_.exitCode();
    }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    QProcess& process() { return process_; }

private:
    const Home& home_;
    QProcess process_;
};

// Whether `condition` comes to hold within the program's patience (looked at every 50 ms).
inline bool within(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > Program::patience) return false;
        ::usleep(50'000);
    }
    return true;
}

}  // namespace quillory::testing
