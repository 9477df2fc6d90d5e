/*
 * Builds the waiting step's message and keeps its countdown current. message() only chooses a
 * headline, a note and an optional target time. setInputs() stores a message for the clock's
 * current time, writes the note and starts tick(). tick() rewrites the headline and schedules
 * itself on the model's clock for the moment the shown whole second next drops. A pending tick is
 * cancelled before each new message and on destruction, so at most one is stored at a time.
 */
#include "app/views/workspace/states/waiting_step.h"

#include "app/look/fonts.h"
#include "app/look/tabular_digits.h"
#include "app/model/app_model.h"
#include "app/views/workspace/states/spaced_text.h"
#include "app/views/workspace/states/state_items.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace quillory {
namespace {

constexpr int spacing = 18;
// Extra room above the headline, added by its padded frame on top of the column spacing.
constexpr int headlineRoom = 7;

// The whole seconds shown for `seconds` left.
double shownSeconds(double seconds) { return std::max(0.0, std::ceil(seconds)); }

}  // namespace

WaitingStep::Message WaitingStep::message(bool switchingApps, std::optional<double> due, double now, double interval) {
    if (switchingApps) {
        return {tr("Quillory never captures itself."),
                tr("Switch to another window and the first screenshot follows within %1.")
                    .arg(AppModel::intervalLabel(interval)),
                std::nullopt};
    }
    const QString note = tr("Leave Quillory running and use your computer as usual.");
    // There is a countdown only when the due time is strictly after now. A due time at or before
    // now, or none, falls through to the "taking" headline. The %1 stays in the headline for
    // tick() to fill.
    if (due && *due > now) return {tr("First screenshot in %1"), note, due};
    return {tr("Taking the first screenshot…"), note, std::nullopt};
}

QString WaitingStep::countdown(double seconds) {
    // Example: 3725.2 s rounds up to 3726, which gives 1 hour, 62 % 60 = 2 minutes and 6 seconds,
    // written "1:02:06".
    const auto total = static_cast<long long>(shownSeconds(seconds));
    const long long hours = total / 3600;
    const long long minutes = total / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secondsText);
    }
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
}

WaitingStep::WaitingStep(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      clock_(model.services().clock),
      headline_(new DigitLabel),
      note_(StateItems::stepNote(QString())),
      stop_(StateItems::plainButton(tr("Stop recording"))) {
    headline_->setFont(Fonts::system(15, QFont::Medium));
    headline_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(StateItems::padded(headline_, headlineRoom), 0, Qt::AlignHCenter);
    column->addWidget(note_, 0, Qt::AlignHCenter);
    column->addWidget(stop_, 0, Qt::AlignHCenter);
    connect(stop_, &QPushButton::clicked, this, [this] { model_.toggleRecording(); });
}

WaitingStep::~WaitingStep() { cancelTick(); }

void WaitingStep::setInputs(bool switchingApps, std::optional<double> due) {
    // Cancelled first so that the tick scheduled for the old message cannot rewrite the headline
    // afterwards.
    cancelTick();
    message_ = message(switchingApps, due, clock_->now(), model_.interval());
    note_->setText(message_.note);
    tick();
}

QString WaitingStep::headline() const { return headline_->text(); }

QString WaitingStep::note() const { return note_->text(); }

// Writes the countdown for now and wakes when its shown second changes, until it shows zero.
void WaitingStep::tick() {
    // The tick that called this has already fired, so its id is dropped. A new id is stored below
    // only when another tick is needed.
    tick_.reset();
    if (!message_.countdownTo) {
        headline_->setText(message_.headline);
        return;
    }
    const double left = *message_.countdownTo - clock_->now();
    headline_->setText(message_.headline.arg(countdown(left)));
    const double shown = shownSeconds(left);
    // At zero no tick is scheduled again, so the headline stays at "0:00".
    if (shown <= 0) return;
    // With 26.3 s left, shown is 27, and the next tick comes after 26.3 − 26 = 0.3 s, when 26 is
    // shown.
    tick_ = clock_->schedule(left - (shown - 1), [this] { tick(); });
}

void WaitingStep::cancelTick() {
    if (tick_) clock_->cancel(*tick_);
    tick_.reset();
}

}  // namespace quillory
