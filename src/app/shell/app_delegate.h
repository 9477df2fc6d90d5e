// What the desktop tells the application about its own life: whether this launch was the
// login item's, that the computer is about to power off, and that the owner opened Quillory
// again while it runs (a second start, handed over by the single-instance rule).
#pragma once

#include "core/capture/notification_centre.h"

#include <QObject>
#include <QStringList>

namespace quillory {

class AppModel;
class QuitGuard;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate(AppModel& model, QuitGuard& guard, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The login item starts the program with "--launched-at-login".
    static bool isLoginLaunch(const QStringList& arguments);

    // Once launching has finished, in this order: the power-off observer (each power-off
    // makes the quit that follows expected), then the model's launch upkeep.
    void applicationDidFinishLaunching();

    // The owner opened the application again. With a window on screen, or before the main
    // window ever appeared, the application does what it always does (answers true); otherwise
    // the main window's open action runs and the answer is false.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

private:
    AppModel& model_;
    QuitGuard& guard_;
    NotificationCentre::Token powerOff_ = 0;
};

}  // namespace quillory
