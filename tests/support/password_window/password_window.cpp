// A Qt window with a plain text field and a password field, for the tests of password entry.
// Started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 it shows itself on the accessibility bus
// through Qt's own bridge, as Qt applications do while accessibility is on. Each line of
// standard input moves the keyboard focus:
//   password   to the password field
//   plain      to the plain field
// and once the field has the focus it prints "focused password" or "focused plain". It
// prints "ready" once its window is shown.
#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sign in"));
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QLineEdit;
    plain->setAccessibleName(QStringLiteral("User name"));
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Password"));
    layout->addWidget(plain);
    layout->addWidget(password);
    window.resize(480, 160);
    window.show();
    window.activateWindow();
    say("ready");

    // The focus arrives once the window manager has made the window active.
    QTimer focusing;
    QLineEdit* wanted = nullptr;
    std::string wantedName;
    QObject::connect(&focusing, &QTimer::timeout, [&] {
        if (!wanted) return;
        window.activateWindow();
        wanted->setFocus(Qt::OtherFocusReason);
        if (QApplication::focusWidget() != wanted) return;
        wanted = nullptr;
        say("focused " + wantedName);
    });
    focusing.start(20);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            QApplication::quit();
            return;
        }
        if (line == "password" || line == "plain") {
            wanted = line == "password" ? password : plain;
            wantedName = line;
        }
    });
    return QApplication::exec();
}
