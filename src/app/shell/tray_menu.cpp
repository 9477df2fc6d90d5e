#include "app/shell/tray_menu.h"

#include "app/model/app_model.h"
#include "app/model/model_task.h"
#include "app/shell/timed_pause.h"

#include <QMenu>

#include <optional>

namespace quillory {

namespace {

// A text shown as it is: an ampersand is not a mnemonic.
QString verbatim(const QString& text) { return QString(text).replace(QLatin1Char('&'), QLatin1String("&&")); }

// A word longer than a line (a path) in pieces that fit, each ending after a slash where it
// can.
QStringList pieces(const QString& word, int width) {
    QStringList found;
    QString rest = word;
    while (rest.size() > width) {
        qsizetype cut = rest.lastIndexOf(QLatin1Char('/'), width - 1) + 1;
        if (cut <= 0) cut = width;
        found << rest.left(cut);
        rest = rest.mid(cut);
    }
    found << rest;
    return found;
}

// Why recording cannot start, whole: with what the owner can do about it, which the short
// sentence of the status leaves out; none where it can start.
std::optional<QString> wholeReason(const AppModel& model) {
    const std::optional<QString> brief = model.whyRecordingCannotStart();
    if (!brief) return std::nullopt;
    const std::optional<QString> whole =
        model.historyTrouble() ? model.whyHistoryIsUnavailable() : model.screenUnavailableReason();
    if (!whole) return brief;
    // A reason that does not say what the short sentence says (one that begins with a path)
    // follows it.
    QString said = *brief;
    said.chop(1);
    if (!whole->contains(said)) return *brief + QLatin1Char(' ') + *whole;
    return whole;
}

}  // namespace

QStringList TrayMenu::lines(const QString& text, int width) {
    QStringList found;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool first = true;
            for (const QString& piece : pieces(word, width)) {
                // The pieces of one word follow each other without a space.
                const QString separator = line.isEmpty() || !first ? QString() : QStringLiteral(" ");
                first = false;
                if (!line.isEmpty() && line.size() + separator.size() + piece.size() > width) {
                    found << line;
                    line = piece;
                } else {
                    line += separator + piece;
                }
            }
        }
        found << line;
    }
    return found;
}

QString TrayMenu::statusText(const AppModel& model) {
    if (model.status() == AppModel::idleStatus()) {
        if (const std::optional<QString> whole = wholeReason(model)) return *whole;
    }
    return model.statusShown();
}

TrayMenu::TrayMenu(AppModel& model, Actions actions, QObject* parent)
    : QObject(parent), model_(model), actions_(std::move(actions)), menu_(std::make_unique<QMenu>()) {
    QMenu& menu = *menu_;
    AppModel* target = &model_;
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

void TrayMenu::showLines(std::vector<QAction*>& shown, const QStringList& lines) {
    while (shown.size() < static_cast<std::size_t>(lines.size())) {
        QAction* line = new QAction(menu_.get());
        line->setEnabled(false);
        // Status lines first, then the error's, then the rest of the menu.
        QAction* before = &shown == &statusLines_ && !errorLines_.empty() ? errorLines_.front() : record_;
        menu_->insertAction(before, line);
        shown.push_back(line);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const bool used = i < static_cast<std::size_t>(lines.size());
        shown[i]->setText(used ? verbatim(lines[static_cast<qsizetype>(i)]) : QString());
        shown[i]->setVisible(used);
    }
}

void TrayMenu::update() {
    const bool recording = model_.isRecording();
    const bool paused = model_.pausedUntil().has_value();
    const QString status = statusText(model_);
    showLines(statusLines_, lines(status, lineWidth));
    // An error that is present but empty still takes its line; one the status lines already
    // tell whole (after its lead, "History is unavailable: ") is not told twice.
    const std::optional<QString>& error = model_.errorMessage();
    const QString separator = QStringLiteral(": ");
    const bool toldAbove =
        error && !error->isEmpty() &&
        (status.endsWith(*error) || (error->contains(separator) && status.endsWith(error->section(separator, 1))));
    showLines(errorLines_, error && !toldAbove ? lines(*error, lineWidth) : QStringList());
    record_->setText(recording ? tr("Pause Recording") : paused ? tr("Resume Recording") : tr("Start Recording"));
    record_->setEnabled(!model_.isDemo() && !model_.whyRecordingCannotStart());
    pauseFor_->menuAction()->setVisible(recording);
    cancelPause_->setVisible(!recording && paused);
    capture_->setEnabled(recording);
}

}  // namespace quillory
