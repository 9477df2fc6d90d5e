// Recording control: starting and stopping, the recording loop, the status line, timed pauses,
// pausing while the owner is away and resuming on return, and the decisions at launch.
#include "app/model/app_model.h"

namespace quillory {

void AppModel::setStatus(const QString& text) { publish(status_, text, &AppModel::statusChanged); }

void AppModel::toggleRecording() {}

void AppModel::stop() {}

void AppModel::resumePause(double) {}

void AppModel::cancelTimedPause() {}

void AppModel::finishedLaunching(bool) {}

void AppModel::prepareForRelaunch() {}

void AppModel::reopen() {}

void AppModel::requestPermission() {
    askedForPermission_ = true;
    announceChange();
}

void AppModel::cancelPause() {}

void AppModel::resumeAfterPause() {}

void AppModel::startWithoutAsking() {}

void AppModel::cameBack() {}

void AppModel::wentAway(InactivityEvent) {}

void AppModel::cameBackEvent(ReturnEvent) {}

QCoro::Task<> AppModel::recordingLoop(CancelToken) { co_return; }

QCoro::Task<> AppModel::pauseTask(double, CancelToken) { co_return; }

}  // namespace quillory
