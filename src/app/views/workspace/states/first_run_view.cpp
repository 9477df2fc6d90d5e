/*
 * Shows the first-run step column and, on each model change, picks which step items are visible.
 * choose is a pure function: in demo mode without a forced step it picks the demo line. Otherwise
 * it takes the step named by the forced argument, or the model's step when that names none, and
 * fills the waiting step's inputs. The constructor builds every item once and lays them into one
 * column. follow recomputes the choice, rewrites the introduction and the unavailable note, and
 * toggles visibility so that at most one step's items show.
 */
#include "app/views/workspace/states/first_run_view.h"

#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/model/snapshot.h"
#include "app/views/workspace/brand_icon.h"
#include "app/views/workspace/states/spaced_text.h"
#include "app/views/workspace/states/state_items.h"
#include "app/views/workspace/states/waiting_step.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {
namespace {

constexpr int stepSpacing = 18;
constexpr int brandIconSide = 88;
constexpr int iconRoom = 2;
constexpr int controlRoom = 7;
// How far ahead the forced waiting step's countdown starts.
constexpr double forcedWait = 27;

// Every column here has no margins and the same spacing of 18 as the empty state's column.
QVBoxLayout* itemColumn(QWidget* owner) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(stepSpacing);
    return column;
}

}  // namespace

FirstRunView::Choice FirstRunView::choose(bool isDemo, const std::optional<QString>& forced, FirstRun modelStep,
                                          bool waitingForAnotherApp, std::optional<double> nextCaptureAt, double now) {
    Choice choice;
    // The demo line goes with the default step, done, which shows none of the step items.
    if (isDemo && !forced) {
        choice.demoLine = true;
        return choice;
    }
    // An unknown name leaves `named` empty, so the model's step is used while the demo line stays
    // off.
    const std::optional<FirstRun> named = forced ? FirstRun::named(*forced) : std::nullopt;
    choice.step = named.value_or(modelStep);
    // Waiting inputs are filled only for the waiting step; for other steps switchingApps stays
    // false and due stays empty.
    if (choice.step == FirstRun::waiting) {
        // Forcing "self" shows the app-switching variant even when the model is not waiting for
        // another app.
        choice.switchingApps = forced == QStringLiteral("self") || waitingForAnotherApp;
        // Forcing "waiting" sets a countdown 27 past now (now 100 gives due 127) in place of the
        // model's next capture time.
        choice.due = forced == QStringLiteral("waiting") ? std::optional(now + forcedWait) : nextCaptureAt;
    }
    return choice;
}

FirstRunView::FirstRunView(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      intro_(new SpacedText(QString(), Fonts::system(14), Palette::secondary, 5)),
      demoLine_(new Label(tr("This is the sample library. Recording is off in the demo."), 10, QFont::Normal,
                          Palette::secondary)),
      demoItem_(StateItems::padded(demoLine_, controlRoom)),
      unavailable_(new QWidget),
      unavailableNote_(StateItems::stepNote(QString())),
      reopen_(StateItems::prominentButton(tr("Reopen Quillory"), true)),
      reopenItem_(StateItems::padded(reopen_, controlRoom)),
      reopenNote_(StateItems::stepNote(tr("Quillory finds the display when it starts, so the next launch can "
                                          "record the session you are in now."))),
      start_(StateItems::prominentButton(tr("Start recording"), true)),
      startItem_(StateItems::padded(start_, controlRoom)),
      startNote_(StateItems::stepNote(
          tr("Nothing is captured until you do, and you can pause from this window or the tray at any time."))),
      lockNote_(StateItems::stepNote(model.services().desktop.lockNote)),
      ownWindowsNote_(StateItems::stepNote(model.services().desktop.ownWindowsNote)),
      waiting_(new WaitingStep(model)) {
    auto* title = new Label(tr("Give your day a memory."), 26, QFont::Medium);
    title->setWrapping(true);
    title->setAlignment(Qt::AlignCenter);
    auto* icon = new BrandIcon(brandIconSide);

    // Which desktop was found, why recording is off there, and what it would need.
    const DesktopFound& found = model_.services().desktop;
    // An empty desktop name gets the generic X11 headline; the label is kept in
    // unavailableHeadline_ for its accessor.
    auto* headline = unavailableHeadline_ = new Label(found.desktop.isEmpty() ? tr("Recording needs an X11 session")
                                                       : tr("Desktop found: %1").arg(found.desktop),
                               15, QFont::Medium);
    headline->setWrapping(true);
    headline->setAlignment(Qt::AlignCenter);
    QVBoxLayout* unavailable = itemColumn(unavailable_);
    // Full width, not centred as an item: a wrapping label centred in a column keeps its one-line
    // width and cuts off its second line at a narrow window.
    unavailable->addSpacing(controlRoom);
    unavailable->addWidget(headline);
    unavailable->addWidget(unavailableNote_, 0, Qt::AlignHCenter);
    // The needs note is added only when the desktop reports needs; it is built here once and not
    // kept for later updates.
    if (!found.needs.isEmpty()) unavailable->addWidget(StateItems::stepNote(found.needs), 0, Qt::AlignHCenter);

    QVBoxLayout* column = itemColumn(this);
    column->addWidget(StateItems::padded(icon, 0, iconRoom), 0, Qt::AlignHCenter);
    column->addWidget(title);
    column->addWidget(intro_, 0, Qt::AlignHCenter);
    column->addWidget(demoItem_);
    column->addWidget(unavailable_);
    column->addWidget(reopenItem_);
    column->addWidget(reopenNote_, 0, Qt::AlignHCenter);
    column->addWidget(startItem_);
    column->addWidget(startNote_, 0, Qt::AlignHCenter);
    column->addWidget(lockNote_, 0, Qt::AlignHCenter);
    column->addWidget(waiting_);
    column->addWidget(ownWindowsNote_, 0, Qt::AlignHCenter);

    connect(reopen_, &QPushButton::clicked, this, [this] { model_.reopen(); });
    connect(start_, &QPushButton::clicked, this, [this] { model_.toggleRecording(); });
    connect(&model_, &AppModel::changed, this, &FirstRunView::follow);
    follow();
}

QString FirstRunView::introduction() const { return intro_->text(); }

QString FirstRunView::unavailableNote() const { return unavailableNote_->text(); }

QString FirstRunView::unavailableHeadline() const { return unavailableHeadline_->text(); }

void FirstRunView::follow() {
    // The command line is read only in demo mode, so outside the demo no step can be forced.
    const std::optional<QString> forced =
        model_.isDemo() ? Snapshot::value(QStringLiteral("--snapshot-first-run"), model_.services().arguments)
                        : std::nullopt;
    choice_ = choose(model_.isDemo(), forced, model_.firstRun(), model_.waitingForAnotherApp(), model_.nextCaptureAt(),
                     model_.timers().now());

    // The introduction is rewritten on every pass, so a changed interval or a changed skip setting
    // shows at once.
    const QString every = AppModel::everyIntervalLabel(model_.interval());
    intro_->setText(model_.skipsUnchangedScreens()
                        ? tr("Quillory checks your screen %1, saves a screenshot when something has changed and "
                             "reads\nthe words in it, all on this computer. Then you can search what you saw.")
                              .arg(every)
                        : tr("Quillory saves a screenshot %1, reads the words in it, and keeps\nall of it on this "
                             "computer. Then you can search what you saw.")
                              .arg(every));

    // The demo line maps to done, a step that none of the items below shows for.
    const FirstRun::Case step = choice_.demoLine ? FirstRun::done : choice_.step.value();
    demoItem_->setVisible(choice_.demoLine);
    unavailable_->setVisible(step == FirstRun::permission);
    reopenItem_->setVisible(step == FirstRun::reopen);
    reopenNote_->setVisible(step == FirstRun::reopen);
    startItem_->setVisible(step == FirstRun::ready);
    startNote_->setVisible(step == FirstRun::ready);
    // The lock note and the own-windows note also hide when the desktop gave no text for them.
    lockNote_->setVisible(step == FirstRun::ready && !lockNote_->text().isEmpty());
    waiting_->setVisible(step == FirstRun::waiting);
    // Before recording starts, and while the first screenshot waits for the window to go.
    ownWindowsNote_->setVisible((step == FirstRun::ready || step == FirstRun::waiting) &&
                                !ownWindowsNote_->text().isEmpty());

    // A forced step in a session that can record still says what the step would say.
    unavailableNote_->setText(model_.screenUnavailableReason().value_or(
        tr("Quillory records X11 displays only. Log in with an X11 (Xorg) session, then open Quillory again.")));
    // Start is disabled while the model gives a reason why recording cannot start.
    start_->setEnabled(!model_.whyRecordingCannotStart());
    // The waiting step gets new inputs only while it shows; when hidden it keeps its last ones.
    if (step == FirstRun::waiting) waiting_->setInputs(choice_.switchingApps, choice_.due);
}

}  // namespace quillory
