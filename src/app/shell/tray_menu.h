// The menu of the tray item: the recording status and the last error, the recording controls
// that must stay reachable with the window closed, and the way back to the windows and out.
//
//   status line                           (inactive, verbatim; why recording cannot start
//                                          while the status is the idle one)
//   error line                            (inactive, verbatim; only while there is an error)
//   Pause Recording / Resume Recording / Start Recording     (disabled in demo mode and
//                                                             wherever recording cannot start)
//   Pause For ▸ 15 minutes, 1 hour, until morning             (while recording)
//   Cancel Timed Pause                                        (during a timed pause)
//   Capture Now                                               (enabled while recording)
//   Exclude the App in Front
//   Open Quillory
//   Settings…
//   ─────
//   Quit Quillory                                             (through the quit guard)
//
// It keeps nothing of its own: every change the model announces sets the items' titles, whether
// they show and whether they work from the model's state (some trays never say when they show
// the menu, so it is always up to date). The items stay the same objects, so an open menu or
// submenu stays open while the status line changes under it.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace quillory {

class AppModel;

class TrayMenu : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openWorkspace;
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    TrayMenu(AppModel& model, Actions actions, QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* menu() const { return menu_.get(); }

    // Sets the items from the model's state now (every change the model announces does).
    void update();

private:
    AppModel& model_;
    Actions actions_;
    std::unique_ptr<QMenu> menu_;
    QAction* status_ = nullptr;
    QAction* error_ = nullptr;
    QAction* record_ = nullptr;
    QMenu* pauseFor_ = nullptr;
    QAction* cancelPause_ = nullptr;
    QAction* capture_ = nullptr;
};

}  // namespace quillory
