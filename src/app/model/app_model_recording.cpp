// Recording control: starting and stopping, the recording loop, the status line, timed pauses,
// pausing while the owner is away and resuming on return, and the decisions at launch.
#include "app/model/app_model.h"

#include "app/model/quit_expectation.h"
#include "app/model/screen_state.h"
#include "core/capture/pause_length.h"
#include "core/time/date_format.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace quillory {

namespace {

const QString pausedUntilKey = QStringLiteral("pausedUntil");
const QString recordsAfterRelaunchKey = QStringLiteral("recordsAfterRelaunch");

// A relaunch mark is honoured only this soon after it was written (an update relaunch takes
// seconds; an older mark is left from a relaunch that never came back).
constexpr double relaunchMarkLifetime = 180;
// Before a quit that is expected, the quit guard lets the application go without asking.
constexpr double expectedQuitWindow = 60;
// The owner's return settles (the unlock dialog goes, the displays wake) before recording
// looks at the screen again.
constexpr double returnSettling = 1.5;
// A launch at login stays in the tray: its main windows close once they are shown.
constexpr double loginWindowsDelay = 0.3;

QString awayStatus(InactivityEvent event) {
    switch (event.value()) {
    case InactivityEvent::sleep:
        return AppModel::tr("Paused when your computer went to sleep");
    case InactivityEvent::sessionResigned:
        return AppModel::tr("Paused when your session became inactive");
    case InactivityEvent::screenLocked:
        return AppModel::tr("Paused when the screen locked");
    }
    return AppModel::idleStatus();
}

// Why recording did not start, as the status line says it.
QString notStartedStatus(const QString& refusal) { return AppModel::tr("Recording did not start: %1").arg(refusal); }

}  // namespace

void AppModel::setStatus(const QString& text) { publish(status_, text, &AppModel::statusChanged); }

void AppModel::setStatusAt(const QString& pattern, double at) {
    const QString text = pattern.arg(QString::fromStdString(formatDateTime(at, DateStyle::none, DateStyle::shortened)));
    timedStatus_ = TimedStatus{text, pattern, at};
    setStatus(text);
}

std::optional<QString> AppModel::whyRecordingCannotStart() const {
    if (isRecording_ || isDemo_) return std::nullopt;
    if (std::optional<QString> trouble = historyTrouble()) return trouble;
    return screenRefusal();
}

QString AppModel::statusShown() const {
    if (status_ == idleStatus()) {
        if (const std::optional<QString> why = whyRecordingCannotStart()) return *why;
    }
    return status_;
}

void AppModel::toggleRecording() {
    if (isRecording_) {
        stop();
        return;
    }
    cancelPause();
    stoppedForAway_ = false;
    if (isDemo_) return;
    // A library that is still opening counts: the loop waits for it.
    if (const std::optional<QString> why = whyRecordingCannotStart()) {
        publish(status_, notStartedStatus(*why), &AppModel::statusChanged);
        // The desktop's refusal: the first-run steps say what lets it record.
        if (why == screenRefusal()) requestPermission();
        return;
    }

    publish(isRecording_, true, &AppModel::isRecordingChanged);
    ++generation_;
    // Applications that show their controls only to assistive tools can then tell when a
    // password field has the focus.
    services_.desktopAccessibility->turnOn();
    // The focus set before the first question is learnt as recording starts, and every move
    // of it from then on.
    passwordFields_.watch(true);
    publish(status_, tr("Waiting for your next screen"), &AppModel::statusChanged);
    if (capturesOnAppSwitch_) watchAppSwitches();
    recordingTask_ = ModelTask::start([this](CancelToken token) { return recordingLoop(token); });
}

QCoro::Task<> AppModel::recordingLoop(CancelToken token) {
    const std::shared_ptr<HistoryStore> store = co_await openedStore();
    if (token.isCancelled()) co_return;
    if (!store) {
        // The library could not be opened after all; its error is shown already.
        stop();
        co_return;
    }
    while (!token.isCancelled() && isRecording_) {
        co_await runCapture(token);
        if (token.isCancelled()) co_return;
        // max(1, x) rather than max(x, 1): an interval that is not a number waits a second.
        const double wait = std::max(1.0, interval_);
        const std::optional<double> next =
            stats_.count == 0 ? std::optional<double>(timers_.now() + wait) : std::nullopt;
        publish(nextCaptureAt_, next, &AppModel::nextCaptureAtChanged);
        const bool slept = co_await timers_.sleep(wait, token);
        if (!slept) co_return;
    }
}

QCoro::Task<> AppModel::runCapture(CancelToken token) {
    if (captureStep_) {
        co_await captureStep_(token);
    } else {
        co_await capture(token);
    }
}

void AppModel::stop() {
    publish(isRecording_, false, &AppModel::isRecordingChanged);
    ++generation_;
    services_.desktopAccessibility->giveBack();
    passwordFields_.watch(false);
    stoppedForAway_ = false;
    removeSetting(recordsAfterRelaunchKey);
    publish(nextCaptureAt_, std::nullopt, &AppModel::nextCaptureAtChanged);
    recordingTask_.cancel();
    recordingTask_ = {};
    stopWatchingAppSwitches();
    motion_.forget();
    lastChecked_.reset();
    cancelPause();
    publish(status_, idleStatus(), &AppModel::statusChanged);
}

void AppModel::cancelPause() {
    resumeTask_.cancel();
    resumeTask_ = {};
    publish(pausedUntil_, std::nullopt, &AppModel::pausedUntilChanged);
    removeSetting(pausedUntilKey);
}

void AppModel::cancelTimedPause() {
    if (!pausedUntil_) return;
    cancelPause();
    publish(status_, idleStatus(), &AppModel::statusChanged);
}

void AppModel::resumePause(double until) {
    publish(pausedUntil_, until, &AppModel::pausedUntilChanged);
    setStatusAt(tr("Paused until %1"), until);
    // A pause waiting already would otherwise start recording at its own, older end.
    resumeTask_.cancel();
    resumeTask_ = ModelTask::start([this, until](CancelToken token) { return pauseTask(until, token); });
}

// Wakes at least once a minute and measures what is left on the wall clock each time, so a
// pause ends on time after the computer slept or the owner changed the clock.
QCoro::Task<> AppModel::pauseTask(double until, CancelToken token) {
    for (;;) {
        const std::optional<double> step = PauseTick::next(until, timers_.now());
        if (!step) break;
        const bool slept = co_await timers_.sleep(*step, token);
        if (!slept) co_return;
    }
    if (token.isCancelled()) co_return;
    resumeAfterPause(until);
}

void AppModel::resumeAfterPause(double end) {
    if (pausedUntil_ != end || isRecording_) return;
    cancelPause();
    publish(status_, idleStatus(), &AppModel::statusChanged);
    // Nobody is asked anything at the end of a pause: recording starts or the status says why not.
    startWithoutAsking();
}

void AppModel::startWithoutAsking() {
    if (isRecording_) return;
    if (const std::optional<QString> why = whyRecordingCannotStart()) {
        publish(status_, notStartedStatus(*why), &AppModel::statusChanged);
        recordsWhenOpen_ = reopensByItself_;
        return;
    }
    toggleRecording();
}

void AppModel::wentAway(InactivityEvent event) {
    if (isRecording_) {
        stop();
        publish(status_, awayStatus(event), &AppModel::statusChanged);
        stoppedForAway_ = resumesAfterAway_;
    }
    // Recording has stopped (or was off): the computer may go to sleep now.
    if (event == InactivityEvent::sleep) services_.sleepDelay->release();
}

void AppModel::cameBackEvent(ReturnEvent) {
    timers_.after(returnSettling, [this] { cameBack(); });
}

// Sleep and power-off wait for the model (the session layer's delay): recording stops
// before the computer does, so no capture runs across it.
void AppModel::poweringOff() {
    // A timed pause is left alone: it outlives the power-off through "pausedUntil".
    if (isRecording_) stop();
    services_.sleepDelay->release();
}

void AppModel::cameBack() {
    if (!stoppedForAway_) return;
    // Still away: the mark stays, so a later return (the unlock after the wake) tries again.
    if (!services_.session->sessionActive() || ScreenState::isLocked(*services_.session)) return;
    bool displayAsleep = false;
    try {
        displayAsleep = services_.screen->displayAsleep();
    } catch (const std::exception&) {
        // A screen that cannot be asked is not known to sleep; starting says what is wrong.
    }
    if (displayAsleep) return;
    stoppedForAway_ = false;
    if (!resumesAfterAway_ || isRecording_ || pausedUntil_) return;
    startWithoutAsking();
}

void AppModel::finishedLaunching(bool atLogin) {
    if (isDemo_) return;
    keepLoginItemWithThisCopy();
    refreshLoginItem();
    if (atLogin) timers_.after(loginWindowsDelay, [this] { closeWorkspaceWindows(); });

    const double now = timers_.now();
    const std::optional<double> relaunchedAt = readDate(recordsAfterRelaunchKey);
    removeSetting(recordsAfterRelaunchKey);
    const bool relaunched = relaunchedAt && std::abs(now - *relaunchedAt) < relaunchMarkLifetime;

    const std::optional<double> pausedUntil = readDate(pausedUntilKey);
    if (pausedUntil && *pausedUntil > now) {
        resumePause(*pausedUntil);
        return;
    }
    removeSetting(pausedUntilKey);

    if (recordsAtLaunch_ || relaunched) startWithoutAsking();
}

// A window's identifier is its object name; a widget's window carries the widget's name, so
// the shell names its main windows "workspace…".
void AppModel::closeWorkspaceWindows() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName().startsWith(QLatin1String("workspace"))) window->close();
    }
}

void AppModel::prepareForRelaunch() {
    const double now = timers_.now();
    QuitExpectation::expectUntil(now + expectedQuitWindow);
    if (isRecording_) writeSetting(recordsAfterRelaunchKey, now);
}

const QString& AppModel::reopenedArgument() {
    static const QString argument = QStringLiteral("--reopened");
    return argument;
}

void AppModel::reopen() {
    // The new instance runs as this one was asked to (demo mode and the launch options), but
    // is no login launch.
    QStringList arguments = services_.arguments.mid(1);
    arguments.removeAll(QStringLiteral("--launched-at-login"));
    arguments.removeAll(reopenedArgument());
    arguments.append(reopenedArgument());
    // Quitting when no new instance started would leave the owner with none.
    if (services_.executable.empty() || !services_.relauncher->startInstance(services_.executable, arguments)) {
        setErrorMessage(tr("Could not reopen Quillory. Quit it and open it again."));
        return;
    }
    QuitExpectation::expectUntil(timers_.now() + expectedQuitWindow);
    const auto relauncher = services_.relauncher;
    GuiThread::post(lifetime_.watch(), [relauncher] { relauncher->quit(); });
}

void AppModel::historyOpenedAgain() {
    if (status_ == notStartedStatus(tr("History is unavailable."))) setStatus(idleStatus());
    if (!std::exchange(recordsWhenOpen_, false)) return;
    startWithoutAsking();
}

void AppModel::requestPermission() {
    askedForPermission_ = true;
    announceChange();
}

}  // namespace quillory
