// The tray item (StatusNotifierItem or XEmbed, through QSystemTrayIcon): one symbol that says
// what recording does, and the tray menu on either click. Its symbol, chosen again on every
// change the model announces:
//   "lock.circle"        recording, but a capture was skipped for secure input
//   "record.circle.fill" recording
//   "rectangle.stack"    otherwise
// It is drawn in a colour for the desktop's colour scheme (light on a dark panel), since a
// tray shows the picture as it is given. Its tooltip carries the status line, as the window
// shows it (why recording did not start, say), for when the window is closed.
#pragma once

#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace quillory {

class AppModel;
class TrayMenu;

class TrayItem : public QObject {
    Q_OBJECT

public:
    TrayItem(AppModel& model, TrayMenu& menu, QObject* parent = nullptr);
    ~TrayItem() override;

    // Whether the desktop has a tray to show the item in now.
    static bool available();

    static QString symbolName(const AppModel& model);
    // "Quillory", with the status on a line of its own unless recording is simply off.
    static QString toolTip(const AppModel& model);
    // The symbol shown now.
    QString symbol() const { return symbol_; }
    QSystemTrayIcon& icon() const { return *icon_; }

private:
    void update();
    void draw();

    AppModel& model_;
    TrayMenu& menu_;
    QSystemTrayIcon* icon_;
    QString symbol_;
};

}  // namespace quillory
