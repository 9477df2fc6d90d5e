// A Qt window with a plain text field and a password field, for the tests of password entry.
// Started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 it shows itself on the accessibility bus
// through Qt's own bridge, as Qt applications do while accessibility is on. Large windows,
// whose trees are more than a reader may walk, come from its arguments:
//   --tabs T W    T tabs of W labels each, the two fields on the last tab (which is shown)
//   --crowd N     N line edits, then the two fields, all under one parent
//   --list N      a list of N files in place of the plain field, as a file manager shows a folder
// Each line of standard input moves the keyboard focus:
//   password   to the password field
//   plain      to the plain field (or the list)
// and once the field has the focus it prints "focused password" or "focused plain". It
// prints "ready" once its window is shown.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSocketNotifier>
#include <QTabWidget>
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

// Fills `grid` with `count` small widgets that `make` builds, 20 to a row.
template <typename Make>
void fill(QGridLayout* grid, int count, Make make) {
    for (int i = 0; i < count; ++i) grid->addWidget(make(i), i / 20, i % 20);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const auto number = [&arguments](const QString& option, int after) {
        const auto at = arguments.indexOf(option);
        return at < 0 ? 0 : arguments.value(at + after).toInt();
    };
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sign in"));
    auto* layout = new QVBoxLayout(&window);
    QVBoxLayout* fieldLayout = layout;
    if (const int tabs = number(QStringLiteral("--tabs"), 1); tabs > 0) {
        auto* tabWidget = new QTabWidget;
        for (int t = 0; t < tabs; ++t) {
            auto* page = new QWidget;
            auto* pageLayout = new QVBoxLayout(page);
            auto* grid = new QGridLayout;
            fill(grid, number(QStringLiteral("--tabs"), 2), [](int i) { return new QLabel(QString::number(i)); });
            pageLayout->addLayout(grid);
            tabWidget->addTab(page, QStringLiteral("Tab %1").arg(t + 1));
            fieldLayout = pageLayout;
        }
        tabWidget->setCurrentIndex(tabs - 1);
        layout->addWidget(tabWidget);
    } else if (const int crowd = number(QStringLiteral("--crowd"), 1); crowd > 0) {
        auto* grid = new QGridLayout;
        fill(grid, crowd, [](int) { return new QLineEdit; });
        layout->addLayout(grid);
    }
    QWidget* plain = nullptr;
    if (const int files = number(QStringLiteral("--list"), 1); files > 0) {
        auto* list = new QListWidget;
        for (int i = 0; i < files; ++i) list->addItem(QStringLiteral("file %1.txt").arg(i));
        list->setCurrentRow(0);
        plain = list;
    } else {
        plain = new QLineEdit;
    }
    plain->setAccessibleName(QStringLiteral("User name"));
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Password"));
    fieldLayout->addWidget(plain);
    fieldLayout->addWidget(password);
    window.resize(480, 160);
    window.show();
    window.activateWindow();
    say("ready");

    // The focus arrives once the window manager has made the window active.
    QTimer focusing;
    QWidget* wanted = nullptr;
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
            wanted = line == "password" ? static_cast<QWidget*>(password) : plain;
            wantedName = line;
        }
    });
    return QApplication::exec();
}
