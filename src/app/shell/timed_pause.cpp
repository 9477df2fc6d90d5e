/*
 * Starts a timed pause of a given PauseLength and names each length for the menu. The end time is
 * computed from the model's clock before recording stops, and it is stored as "pausedUntil" unless
 * in demo mode.
 */
#include "app/shell/timed_pause.h"

#include "app/model/app_model.h"
#include "core/time/local_calendar.h"

#include <QCoreApplication>

namespace quillory {

namespace TimedPause {

void start(AppModel& model, PauseLength length) {
    if (!model.isRecording()) return;
    const double until = length.deadline(model.timers().now(), Calendar());
    model.stop();
    if (!model.isDemo()) model.writeSetting(QStringLiteral("pausedUntil"), until);
    model.resumePause(until);
}

QString title(PauseLength length) {
    switch (length.value()) {
    case PauseLength::fifteenMinutes:
        return QCoreApplication::translate("TimedPause", "15 minutes");
    case PauseLength::oneHour:
        return QCoreApplication::translate("TimedPause", "1 hour");
    case PauseLength::untilMorning:
        return QCoreApplication::translate("TimedPause", "until morning");
    }
    // A length outside the three listed cases falls back to its own label.
    return QString::fromStdString(length.label());
}

}  // namespace TimedPause

}  // namespace quillory
