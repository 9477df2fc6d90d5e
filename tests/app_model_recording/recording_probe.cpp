/*
 * Replaces the model's capture step with a recorder. The constructor points captureStep_ at
 * step(). Each call to step() logs its start, whether it overlapped and its token. A call that
 * overlaps returns at once. Otherwise step() holds isCapturing_ for takes fake seconds.
 */
#include "recording_probe.h"

namespace quillory::testing {

RecordingProbe::RecordingProbe(AppModel& model) : model_(model) {
    model_.captureStep_ = [this](CancelToken token) { return step(token); };
}

std::vector<double> RecordingProbe::times() const {
    std::vector<double> result;
    for (const Step& step : steps) result.push_back(step.at);
    return result;
}

void RecordingProbe::setLibraryCount(std::int64_t count) {
    LibraryStats stats = model_.stats();
    stats.count = count;
    model_.publish(model_.stats_, stats, &AppModel::statsChanged);
}

void RecordingProbe::setStatus(const QString& text) { model_.setStatus(text); }

QCoro::Task<> RecordingProbe::step(CancelToken token) {
    steps.push_back({model_.timers().uptime(), model_.isCapturing_, token});
    // An overlapping call must not clear the flag, because the step already running owns it.
    if (model_.isCapturing_) co_return;
    model_.isCapturing_ = true;
    if (takes > 0) co_await model_.timers().sleep(takes);
    model_.isCapturing_ = false;
}

}  // namespace quillory::testing
