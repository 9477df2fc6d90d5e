/*
 * Answers the desktop's life events for the model. When launching finishes, it reads whether the
 * login item started the program and registers one power-off observer that marks the next quit as
 * expected. It then hands the model its launch step. On reopen it runs the workspace's open action
 * only when no window is visible. The destructor removes the observer token again.
 */
#include "app/shell/app_delegate.h"

#include "app/model/app_model.h"
#include "app/shell/quit_guard.h"
#include "app/views/workspace/workspace_view.h"
#include "core/capture/sleep_delay.h"
#include "platform/xdg/xdg_autostart.h"

#include <QMetaObject>

namespace quillory {

AppDelegate::AppDelegate(AppModel& model, QuitGuard& guard, QObject* parent)
    : QObject(parent), model_(model), guard_(guard) {}

AppDelegate::~AppDelegate() {
    // A zero token means no observer was ever added, so nothing is removed.
    if (powerOff_) model_.services().workspace->removeObserver(powerOff_);
}

bool AppDelegate::isLoginLaunch(const QStringList& arguments) {
    return arguments.mid(1).contains(QString::fromLatin1(XdgAutostart::launchedAtLogin));
}

void AppDelegate::applicationDidFinishLaunching() {
    const bool atLogin = isLoginLaunch(model_.services().arguments);
    // The check keeps a repeated launch call from adding a second observer.
    if (!powerOff_) {
        powerOff_ = model_.services().workspace->addObserver(std::string(willPowerOffNotification), [this](const std::string&) {
            // At once when posted on the GUI thread, as the session layer does.
            QMetaObject::invokeMethod(this, [this] { guard_.expectQuit(); }, Qt::AutoConnection);
        });
    }
    model_.finishedLaunching(atLogin);
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows) return true;
    const std::function<void()>& open = WorkspaceView::openWorkspace();
    // With no open action yet, fall back to the default handling by answering true.
    if (!open) return true;
    open();
    return false;
}

}  // namespace quillory
