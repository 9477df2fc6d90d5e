// The capture step: what is on the screen becomes a saved screenshot, or a status that says
// why not.
#include "app/model/app_model.h"

namespace quillory {

const QString& AppModel::quilloryIsInFront() {
    static const QString text = tr("Switch to another app to capture it");
    return text;
}

const QString& AppModel::secureInputSkipped() {
    static const QString text = tr("Skipped while a password field or other secure input is active");
    return text;
}

bool AppModel::waitingForAnotherApp() const { return isRecording_ && status_ == quilloryIsInFront(); }

bool AppModel::secureInputPaused() const { return isRecording_ && status_ == secureInputSkipped(); }

bool AppModel::screenRecordingAllowed() const { return !services_.screen->unavailableReason(); }

std::optional<QString> AppModel::screenUnavailableReason() const {
    const auto reason = services_.screen->unavailableReason();
    if (!reason) return std::nullopt;
    return QString::fromStdString(*reason);
}

QCoro::Task<> AppModel::capture(CancelToken) { co_return; }

}  // namespace quillory
