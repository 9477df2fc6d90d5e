// Switches of the front application: the last other application in front, and the capture
// shortly after a switch while recording.
#include "app/model/app_model.h"

namespace quillory {

void AppModel::appSwitched(const ScreenApp& app) {
    if (!app.ours && !app.id.empty()) {
        const QString bundle = QString::fromStdString(app.id);
        const QString name = app.name.empty() ? bundle : QString::fromStdString(app.name);
        lastActiveApp_ = ActiveApp{bundle, name};
    }
}

void AppModel::watchAppSwitches() { watchingAppSwitches_ = true; }

void AppModel::stopWatchingAppSwitches() {
    watchingAppSwitches_ = false;
    pendingSwitchCapture_.cancel();
    pendingSwitchCapture_ = {};
}

QCoro::Task<> AppModel::switchCapture(CancelToken) { co_return; }

}  // namespace quillory
