#include "app/views/workspace/results/heading.h"

#include "app/look/accessible_role.h"
#include "app/look/announcer.h"
#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"
#include "app/views/common/spinner.h"
#include "app/views/workspace/results/elided_label.h"
#include "app/views/workspace/results/text_button.h"
#include "core/time/local_calendar.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {
namespace {

constexpr int arrowWidth = 36;

QPushButton* dayArrow(const QString& symbol, const QString& label, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(Symbols::icon(symbol, Palette::primary));
    button->setAccessibleName(label);
    // A symbol needs no more than a square-ish button, not the width of a word.
    button->setFixedWidth(arrowWidth);
    return button;
}

}  // namespace

Heading::Heading(AppModel& model, WorkspaceState&, QWidget* parent)
    : QWidget(parent),
      model_(model),
      title_(new ElidedLabel(QString(), Fonts::system(25, QFont::DemiBold), Palette::primary, Qt::ElideMiddle, this)),
      count_(new Label(QString(), Fonts::size(Fonts::TextStyle::callout), QFont::Normal, Palette::secondary, this)),
      showEarlier_(new TextButton(tr("Show earlier"), Fonts::style(Fonts::TextStyle::callout), Palette::accent, this)),
      spinner_(new Spinner(Spinner::Size::small, this)),
      previous_(dayArrow(QStringLiteral("chevron.left"), tr("Previous day"), this)),
      today_(new QPushButton(tr("Today"), this)),
      next_(dayArrow(QStringLiteral("chevron.right"), tr("Next day"), this)),
      announcer_(new Announcer(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(5);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The page's title, for screen readers' moves from heading to heading.
    AccessibleRole::set(title_, QAccessible::Heading);
    titleBlock->addWidget(title_);
    auto* countLine = new QHBoxLayout;
    countLine->setSpacing(10);
    countLine->addWidget(count_);
    countLine->addWidget(showEarlier_);
    countLine->addStretch(1);
    titleBlock->addLayout(countLine);
    row->addLayout(titleBlock, 1);

    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    previous_->setToolTip(tr("Previous day"));
    for (QPushButton* button : {previous_, today_, next_}) {
        // A click leaves the keyboard focus where it was (in the search field, say).
        button->setFocusPolicy(Qt::TabFocus);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }

    connect(showEarlier_, &QAbstractButton::clicked, this,
            [this] { ModelTask::start([model = &model_](CancelToken) { return model->showEarlier(); }); });
    connect(previous_, &QAbstractButton::clicked, this, [this] { model_.shiftDay(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { model_.shiftDay(1); });
    // The same as the sidebar's "Today".
    connect(today_, &QAbstractButton::clicked, this,
            [this] { model_.setDay(Calendar().startOfDay(model_.services().clock->now())); });
    connect(&model_, &AppModel::changed, this, &Heading::refresh);
    refresh();
}

QString Heading::countLabel(const Count& count) {
    const QString n = Formats::count(static_cast<qint64>(count.listed));
    const bool newest = count.listing != Listing::complete;
    QString sentence;
    if (count.byMeaning) {
        sentence = newest ? tr("Newest %1 by meaning").arg(n) : tr("%1 by meaning").arg(n);
    } else if (count.searching) {
        if (count.listed == 1) {
            sentence = newest ? tr("Newest 1 match") : tr("1 match");
        } else {
            sentence = newest ? tr("Newest %1 matches").arg(n) : tr("%1 matches").arg(n);
        }
    } else if (count.listed == 1) {
        sentence = newest ? tr("Newest 1 moment") : tr("1 moment");
    } else {
        sentence = newest ? tr("Newest %1 moments").arg(n) : tr("%1 moments").arg(n);
    }

    QString note;
    if (count.listing == Listing::newestOfDay) {
        note = tr("this day holds more than the list shows");
    } else if (count.listing == Listing::newestAcrossDays && !count.canShowEarlier) {
        note = tr("choose a day for earlier ones");
    }
    // The joint itself is not translated.
    return note.isEmpty() ? sentence : sentence + QStringLiteral(" · ") + note;
}

QString Heading::countLabel() const {
    return countLabel({model_.memories().size(), model_.listing(), model_.listedByMeaning(), !model_.query().isEmpty(),
                       model_.canShowEarlier()});
}

void Heading::refresh() {
    title_->setText(model_.dateTitle());
    // While the first reading of a list runs, its count is not known yet; a history or a list
    // that cannot be read has none to tell.
    const bool counted = !(model_.memories().empty() &&
                           (model_.isLoading() || !model_.browsingWorks() || model_.listFailure()));
    count_->setText(counted ? countLabel() : QString());
    count_->setVisible(counted);
    // A search's count is said once the list settled, without taking the focus from the field;
    // or that the search could not be done, which the pane then explains.
    if (model_.query().isEmpty()) announcer_->say({});
    else if (model_.listFailure()) announcer_->say(tr("The search could not be done"));
    else if (!model_.isLoading()) announcer_->say(count_->text());
    showEarlier_->setVisible(model_.canShowEarlier());
    spinner_->setVisible(model_.isLoading());

    const std::optional<double>& day = model_.day();
    for (QPushButton* button : {previous_, today_, next_}) button->setVisible(day.has_value());
    if (!day) return;
    const bool onToday = Formats::relativeDay(*day, model_.services().clock->now()) == Formats::RelativeDay::today;
    today_->setEnabled(!onToday);
    next_->setEnabled(!onToday);
    next_->setToolTip(onToday ? tr("Today is the newest day") : tr("Next day"));
}

}  // namespace quillory
