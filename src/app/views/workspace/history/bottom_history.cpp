/*
 * Stacks a divider, the day strip and the filmstrip 14 apart, and keeps the day strip's title
 * current. On every change the model announces, it works out which day to name and writes it as
 * "Today", "Yesterday" or a written-out date. The day comes from the selected screenshot, else the
 * day filter, else the clock.
 */
#include "app/views/workspace/history/bottom_history.h"

#include "app/look/formats.h"
#include "app/model/app_model.h"
#include "app/views/common/divider.h"
#include "app/views/daystrip/day_strip.h"
#include "app/views/workspace/history/filmstrip.h"

#include <QVBoxLayout>

namespace quillory {

BottomHistory::BottomHistory(AppModel& model, WorkspaceState& state, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new Divider(Qt::Horizontal, this));
    dayStrip_ = new TimelineView(model_, timelineDay(), this);
    column->addWidget(dayStrip_);
    filmstrip_ = new Filmstrip(model_, state, this);
    column->addWidget(filmstrip_);
    connect(&model_, &AppModel::changed, this, [this] { dayStrip_->setDayLabel(timelineDay()); });
}

QString BottomHistory::timelineDay(std::optional<double> selected, std::optional<double> day, double now) {
    // Priority is the selected timestamp, then the day filter, then `now`. With no selection and
    // no filter, the title is taken from the clock's current time itself.
    const double date = selected ? *selected : day ? *day : now;
    switch (Formats::relativeDay(date, now)) {
    case Formats::RelativeDay::today: return tr("Today");
    case Formats::RelativeDay::yesterday: return tr("Yesterday");
    // Only days other than today and yesterday fall through to the weekday, day and month form.
    case Formats::RelativeDay::other: break;
    }
    return Formats::weekdayDayMonth(date);
}

QString BottomHistory::timelineDay() const {
    // Read in place: this runs on every change the model announces.
    std::optional<double> selected;
    // A selected id that has no entry in positions leaves `selected` empty, so the title falls
    // back to the day filter or the clock.
    if (const auto& id = model_.selectedID()) {
        const auto found = model_.positions().find(*id);
        // The position is an index into memories(), cast to size_t to subscript the vector.
        if (found != model_.positions().end()) selected = model_.memories()[static_cast<std::size_t>(found->second)].timestamp;
    }
    return timelineDay(selected, model_.day(), model_.services().clock->now());
}

}  // namespace quillory
