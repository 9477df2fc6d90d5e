// The application's commands with their shortcuts:
//   History   "Pause Recording" / "Start Recording"   Ctrl+Shift+R  (disabled in demo mode and
//                                                                   wherever recording cannot start)
//             "Previous Screenshot"                   Ctrl+Left     (one screenshot older)
//             "Next Screenshot"                       Ctrl+Right    (one screenshot newer)
//             "Today"                                 Ctrl+Shift+T  (the day that holds now)
//   Quillory  "Settings…"                             Ctrl+,
//             "Keyboard Shortcuts"                    Ctrl+?        (every key, in a window of its own)
//             "Close Window"                          Ctrl+W
//             "Quit Quillory"                         Ctrl+Q        (through the quit guard)
// The recording title follows isRecording alone: during a timed pause it reads "Start
// Recording". attach() gives a window the commands: their shortcuts work while it is active
// (a focused text field keeps Ctrl+Left and Ctrl+Right as its word moves), and its menus
// show in the desktop's global menu bar where there is one; there is no menu bar inside the
// window.
#pragma once

#include "app/shell/shortcuts_window.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace quillory {

class AppModel;

class ApplicationCommands : public QObject {
    Q_OBJECT

public:
    ApplicationCommands(AppModel& model, std::function<void()> openSettings, std::function<void()> quit,
                        QObject* parent = nullptr);
    ~ApplicationCommands() override;

    QAction* recording() const { return recording_; }
    QAction* previousScreenshot() const { return previous_; }
    QAction* nextScreenshot() const { return next_; }
    QAction* today() const { return today_; }
    QAction* settings() const { return settings_; }
    QAction* keyboardShortcuts() const { return shortcuts_; }
    QAction* closeWindow() const { return close_; }
    QAction* quit() const { return quit_; }

    // "History", with the four history commands in order and a divider after the first.
    QMenu* historyMenu() const { return history_; }
    // "Quillory", with the application's commands.
    QMenu* applicationMenu() const { return application_; }

    void attach(QWidget* window);

    // What the keyboard shortcuts window lists.
    std::vector<ShortcutsWindow::Section> shortcutSections() const;
    ShortcutsWindow* shortcutsWindow() const { return shortcutsWindow_; }
    void showShortcuts();

private:
    void update();

    AppModel& model_;
    QAction* recording_;
    QAction* previous_;
    QAction* next_;
    QAction* today_;
    QAction* settings_;
    QAction* shortcuts_;
    QAction* close_;
    QAction* quit_;
    QMenu* history_;
    QMenu* application_;
    QPointer<ShortcutsWindow> shortcutsWindow_;
};

}  // namespace quillory
