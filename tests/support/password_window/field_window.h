// The password windows of support/password_window as processes of their own, for tests on a
// private accessibility bus and X display: a Qt one (password_window), a GTK 3 or GTK 4 one
// (password_window_gtk.py), a GTK 3 one whose fields are a page in a WebKitGTK view
// (password_window_webkit.py, beside the GTK one) and a GTK 3 one into which another process
// plugs its fields (password_window_plug.py, beside it too). Tests that use it define
// QUILLORY_PASSWORD_WINDOW and QUILLORY_PASSWORD_WINDOW_GTK as the paths of the first two; a
// sandbox with a proxy to the bus is started by sandbox_with_proxy.py beside the GTK one.
#pragma once

#include "support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace quillory::testing {

class FieldWindow {
public:
    enum class Toolkit { qt, gtk, gtk4, webkit, plug };

    struct Options {
        // Qt's bridge joins the bus only while the desktop's accessibility support is on as it
        // starts, which is off on a test's desktop, or when told to always: `alwaysOn` tells it so.
        bool alwaysOn = true;
        // Go to the window (a larger Qt window, another kind of GTK password field).
        QStringList arguments = {};
        // Added to its environment (Qt's platform theme, the desktop it believes it is on).
        QProcessEnvironment environment = {};
        // Runs in a PID namespace of its own (bubblewrap), as sandboxed applications do.
        bool sandboxed = false;
        // In that sandbox, reaches the accessibility bus only through a proxy started beside
        // it, as Flatpak's applications do.
        bool proxied = false;
        // The Qt window started by this path instead (a link to a copy of its program, say).
        QString program = {};
        // Runs under this host name (bubblewrap), as a program of another machine does.
        QString hostname = {};
    };

    explicit FieldWindow(Toolkit toolkit) : FieldWindow(toolkit, Options{}) {}
    FieldWindow(Toolkit toolkit, Options options) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (options.alwaysOn) {
            environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        } else {
            environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        }
        environment.insert(options.environment);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList command;
        if (toolkit == Toolkit::qt) {
            command << (options.program.isEmpty() ? QStringLiteral(QUILLORY_PASSWORD_WINDOW) : options.program);
        } else {
            QString gtk = QStringLiteral(QUILLORY_PASSWORD_WINDOW_GTK);
            // A launcher that copies the windows beside the test puts them on its PATH.
            if (QFileInfo(gtk).isRelative())
                if (const QString found = QStandardPaths::findExecutable(gtk); !found.isEmpty()) gtk = found;
            command << QStringLiteral("/usr/bin/python3");
            if (toolkit == Toolkit::webkit || toolkit == Toolkit::plug) {
                command << QFileInfo(gtk).dir().filePath(toolkit == Toolkit::webkit ? QStringLiteral("password_window_webkit.py")
                                                                                   : QStringLiteral("password_window_plug.py"));
            } else {
                command << gtk;
                if (toolkit == Toolkit::gtk4) command << QStringLiteral("--gtk") << QStringLiteral("4");
            }
        }
        command << options.arguments;
        if (options.sandboxed && options.proxied) {
            proxyFolder_.emplace();
            const QDir beside = QFileInfo(QStringLiteral(QUILLORY_PASSWORD_WINDOW_GTK)).dir();
            const QStringList sandbox = {beside.filePath(QStringLiteral("sandbox_with_proxy.py")), proxyFolder_->path()};
            process_.start(QStringLiteral("/usr/bin/python3"), sandbox + command);
        } else if (options.sandboxed || !options.hostname.isEmpty()) {
            QStringList bubblewrap{QStringLiteral("--die-with-parent"), QStringLiteral("--dev-bind"), QStringLiteral("/"),
                                   QStringLiteral("/")};
            if (options.sandboxed) bubblewrap << QStringLiteral("--unshare-pid");
            if (!options.hostname.isEmpty())
                bubblewrap << QStringLiteral("--unshare-uts") << QStringLiteral("--hostname") << options.hostname;
            command = bubblewrap + command;
            process_.start(QStringLiteral("bwrap"), command);
        } else {
            process_.start(command.takeFirst(), command);
        }
        ready_ = waitFor(QStringLiteral("ready"));
        pid_ = static_cast<std::int32_t>(process_.processId());
        if (options.sandboxed) pid_ = sandboxedApplication(pid_);
    }
    ~FieldWindow() {
        process_.kill();
        process_.waitForFinished();
    }
    FieldWindow(const FieldWindow&) = delete;
    FieldWindow& operator=(const FieldWindow&) = delete;

    bool ready() const { return ready_; }
    // The window's process as this machine numbers it.
    std::int32_t pid() const { return pid_; }

    // Moves the keyboard focus to the "password" or the "plain" field; true once it is there.
    bool focus(const QString& field) {
        lines_.clear();
        process_.write((field + "\n").toUtf8());
        return waitFor("focused " + field);
    }

    // bwrap --unshare-pid starts its own init in the new namespace, which starts the program:
    // the program's process as this machine numbers it, from the outer bwrap's (whose first
    // child may be a proxy it started before it became bwrap).
    static std::int32_t sandboxedApplication(std::int32_t bubblewrap) {
        const auto children = [](std::int32_t pid) {
            QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
            if (!file.open(QIODevice::ReadOnly)) return QStringList();
            return QString::fromLatin1(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        const auto pidNamespace = [](const QString& pid) {
            std::error_code unreadable;
            return std::filesystem::read_symlink("/proc/" + pid.toStdString() + "/ns/pid", unreadable).string();
        };
        const std::string outside = pidNamespace(QString::number(bubblewrap));
        for (const QString& child : children(bubblewrap)) {
            if (pidNamespace(child) == outside) continue;
            const QStringList started = children(child.toInt());
            return started.isEmpty() ? 0 : started.first().toInt();
        }
        return 0;
    }

private:
    bool waitFor(const QString& line) {
        return spinUntil([this, &line] {
            while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
            return lines_.contains(line) || process_.state() == QProcess::NotRunning;
        }) && lines_.contains(line);
    }

    std::optional<QTemporaryDir> proxyFolder_;
    QProcess process_;
    QStringList lines_;
    bool ready_ = false;
    std::int32_t pid_ = 0;
};

}  // namespace quillory::testing
