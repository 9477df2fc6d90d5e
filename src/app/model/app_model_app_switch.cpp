// Switches of the front application: the last other application in front, and the capture
// shortly after a switch while recording.
#include "app/model/app_model.h"

namespace quillory {

namespace {

// The new application draws its window before it is looked at.
constexpr double switchSettling = 0.45;
// A capture still running is waited for in steps of this, at most this many times.
constexpr double captureWaitStep = 0.1;
constexpr int captureWaitSteps = 20;

}  // namespace

void AppModel::appSwitched(const ScreenApp& app) {
    if (!app.ours && !app.id.empty()) {
        const QString bundle = QString::fromStdString(app.id);
        const QString name = app.name.empty() ? bundle : QString::fromStdString(app.name);
        lastActiveApp_ = ActiveApp{bundle, name};
    }
    // Switches to this application count too: the capture step then says to switch away.
    if (!watchingAppSwitches_ || !isRecording_ || !capturesOnAppSwitch_) return;
    // A burst of switches gives one capture, for the last one.
    pendingSwitchCapture_.cancel();
    pendingSwitchCapture_ = ModelTask::start([this](CancelToken token) { return switchCapture(token); });
}

void AppModel::watchAppSwitches() { watchingAppSwitches_ = true; }

void AppModel::stopWatchingAppSwitches() {
    watchingAppSwitches_ = false;
    pendingSwitchCapture_.cancel();
    pendingSwitchCapture_ = {};
}

QCoro::Task<> AppModel::switchCapture(CancelToken token) {
    // A cancelled wait goes on: the checks below end the task.
    co_await timers_.sleep(switchSettling, token);
    for (int i = 0; i < captureWaitSteps; ++i) {
        if (isCapturing_ && !token.isCancelled()) co_await timers_.sleep(captureWaitStep, token);
    }
    if (token.isCancelled() || !isRecording_ || !capturesOnAppSwitch_) co_return;
    // The step sees this task's cancel: a newer switch or a stop during it saves nothing.
    co_await runCapture(token);
}

}  // namespace quillory
