#include "app/shell/tray_menu.h"

#include "app/model/app_model.h"
#include "app/model/model_task.h"
#include "app/shell/timed_pause.h"

#include <QMenu>

namespace quillory {

namespace {

// A text shown as it is: an ampersand is not a mnemonic.
QString verbatim(const QString& text) { return QString(text).replace(QLatin1Char('&'), QLatin1String("&&")); }

QAction* addLine(QMenu& menu) {
    QAction* line = menu.addAction(QString());
    line->setEnabled(false);
    return line;
}

}  // namespace

TrayMenu::TrayMenu(AppModel& model, Actions actions, QObject* parent)
    : QObject(parent), model_(model), actions_(std::move(actions)), menu_(std::make_unique<QMenu>()) {
    QMenu& menu = *menu_;
    AppModel* target = &model_;
    status_ = addLine(menu);
    error_ = addLine(menu);
    record_ = menu.addAction(QString(), this, [target] { target->toggleRecording(); });

    pauseFor_ = new QMenu(tr("Pause For"), &menu);
    for (const PauseLength::Case length : PauseLength::allCases) {
        pauseFor_->addAction(TimedPause::title(length), this, [target, length] { TimedPause::start(*target, length); });
    }
    menu.addMenu(pauseFor_);
    cancelPause_ = menu.addAction(tr("Cancel Timed Pause"), this, [target] { target->cancelTimedPause(); });

    // The menu closes at once; the status line tells how the capture went.
    capture_ = menu.addAction(tr("Capture Now"), this, [target] {
        ModelTask::start([target](CancelToken token) { return target->capture(token); });
    });
    menu.addAction(tr("Exclude the App in Front"), this, [target] { target->excludeFrontmostApp(); });
    menu.addAction(tr("Open Quillory"), this, [this] { actions_.openWorkspace(); });
    menu.addAction(tr("Settings…"), this, [this] { actions_.openSettings(); });
    menu.addSeparator();
    menu.addAction(tr("Quit Quillory"), this, [this] { actions_.quit(); });

    connect(&model_, &AppModel::changed, this, &TrayMenu::update);
    update();
}

TrayMenu::~TrayMenu() = default;

void TrayMenu::update() {
    const bool recording = model_.isRecording();
    const bool paused = model_.pausedUntil().has_value();
    status_->setText(verbatim(model_.statusShown()));
    // An error that is present but empty still takes its line.
    error_->setVisible(model_.errorMessage().has_value());
    error_->setText(verbatim(model_.errorMessage().value_or(QString())));
    record_->setText(recording ? tr("Pause Recording") : paused ? tr("Resume Recording") : tr("Start Recording"));
    record_->setEnabled(!model_.isDemo() && !model_.whyRecordingCannotStart());
    pauseFor_->menuAction()->setVisible(recording);
    cancelPause_->setVisible(!recording && paused);
    capture_->setEnabled(recording);
}

}  // namespace quillory
