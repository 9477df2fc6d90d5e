// The password windows of support/password_window as processes of their own, for tests on a
// private accessibility bus and X display: a Qt one (password_window) and a GTK 3 or GTK 4 one
// (password_window_gtk.py). Tests that use it define QUILLORY_PASSWORD_WINDOW and
// QUILLORY_PASSWORD_WINDOW_GTK as the paths of the two.
#pragma once

#include "support/event_loop.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdint>

namespace quillory::testing {

class FieldWindow {
public:
    enum class Toolkit { qt, gtk, gtk4 };

    // Qt's bridge joins the bus only while the desktop's accessibility support is on, which is
    // off on a test's desktop, or when told to always: `alwaysOn` tells it so. `arguments` go
    // to the window (a larger Qt window, another kind of GTK password field).
    explicit FieldWindow(Toolkit toolkit, bool alwaysOn = true, const QStringList& arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (alwaysOn) {
            environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        } else {
            environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        }
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (toolkit == Toolkit::qt) {
            process_.start(QStringLiteral(QUILLORY_PASSWORD_WINDOW), arguments);
        } else {
            QStringList script{QStringLiteral(QUILLORY_PASSWORD_WINDOW_GTK)};
            if (toolkit == Toolkit::gtk4) script << QStringLiteral("--gtk") << QStringLiteral("4");
            process_.start(QStringLiteral("/usr/bin/python3"), script + arguments);
        }
        ready_ = waitFor(QStringLiteral("ready"));
    }
    ~FieldWindow() {
        process_.kill();
        process_.waitForFinished();
    }
    FieldWindow(const FieldWindow&) = delete;
    FieldWindow& operator=(const FieldWindow&) = delete;

    bool ready() const { return ready_; }
    std::int32_t pid() const { return static_cast<std::int32_t>(process_.processId()); }

    // Moves the keyboard focus to the "password" or the "plain" field; true once it is there.
    bool focus(const QString& field) {
        lines_.clear();
        process_.write((field + "\n").toUtf8());
        return waitFor("focused " + field);
    }

private:
    bool waitFor(const QString& line) {
        return spinUntil([this, &line] {
            while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
            return lines_.contains(line) || process_.state() == QProcess::NotRunning;
        }) && lines_.contains(line);
    }

    QProcess process_;
    QStringList lines_;
    bool ready_ = false;
};

}  // namespace quillory::testing
