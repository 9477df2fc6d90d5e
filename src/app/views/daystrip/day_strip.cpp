/*
 * Puts a toolbar row above a DayStripBand and keeps both in step with a DayStripState that holds
 * the strip's zoom. The band and the model report changes through stateChanged, selectedIDChanged
 * and changed, each path ending in refresh, which recomputes the current DayStripFrame from the
 * model and resets the span text, the buttons' enablement and the jump help before repainting the
 * band. The toolbar buttons call into the state and then refresh the same way.
 */
#include "app/views/daystrip/day_strip.h"

#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/tabular_digits.h"
#include "app/look/toolbar_icon_button.h"
#include "app/model/app_model.h"
#include "app/model/snapshot.h"
#include "app/views/daystrip/day_strip_band.h"
#include "app/views/daystrip/day_strip_geometry.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillory {

TimelineView::TimelineView(AppModel& model, const QString& dayLabel, QWidget* parent)
    : QWidget(parent), model_(model), state_(Snapshot::timelineZoom(model.services().arguments).value_or(1)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(0, 0, 2, 0);
    toolbar->setSpacing(8);
    dayLabel_ = new Label(dayLabel, Fonts::size(Fonts::TextStyle::caption), QFont::Medium);
    toolbar->addWidget(dayLabel_);
    toolbar->addItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    span_ = new DigitLabel;
    span_->setFont(Fonts::system(10));
    span_->setColor(Palette::secondary);
    toolbar->addWidget(span_);
    zoomOut_ = new ToolbarIconButton(QStringLiteral("minus.magnifyingglass"), tr("Show more of the day"),
                                     tr("Zoom out of the day"), std::nullopt, false, [this] { zoomOut(); });
    zoomIn_ = new ToolbarIconButton(QStringLiteral("plus.magnifyingglass"), tr("Look closer at this part of the day"),
                                    tr("Zoom into the day"), std::nullopt, false, [this] { zoomIn(); });
    jump_ = new ToolbarIconButton(QStringLiteral("arrow.right.to.line"), tr("Jump to now"),
                                  tr("Jump to the newest screenshot"), std::nullopt, false, [this] { jump(); });
    for (ToolbarIconButton* button : {zoomOut_, zoomIn_, jump_}) toolbar->addWidget(button);
    column->addLayout(toolbar);

    band_ = new DayStripBand(model_, state_, this);
    column->addWidget(band_);

    connect(band_, &DayStripBand::stateChanged, this, &TimelineView::refresh);
    connect(&model_, &AppModel::selectedIDChanged, this, &TimelineView::selectionChanged);
    connect(&model_, &AppModel::changed, this, &TimelineView::modelChanged);
    // Recorded before the first refresh, so a later model change that keeps the same day leaves
    // the state's zoom and pin alone.
    shownDay_ = frame().day;
    refresh();
}

QString TimelineView::dayLabel() const { return dayLabel_->text(); }

void TimelineView::setDayLabel(const QString& dayLabel) { dayLabel_->setText(dayLabel); }

QString TimelineView::spanLabel(double seconds) { return DayStripGeometry::spanLabel(seconds); }

DayStripFrame TimelineView::frame() const { return state_.frame(dayStripInput(model_), Calendar()); }

QString TimelineView::spanText() const { return span_->text(); }

void TimelineView::modelChanged() {
    const double day = frame().day;
    // Only a different day start tells the state of a new day, and it does so before refresh reads
    // the frame.
    if (day != shownDay_) {
        shownDay_ = day;
        state_.dayChanged();
    }
    refresh();
}

void TimelineView::selectionChanged() {
    // The state takes the fresh input before refresh builds the frame from it.
    state_.selectionChanged(dayStripInput(model_), Calendar());
    refresh();
}

void TimelineView::refresh() {
    const DayStripFrame frame = this->frame();
    span_->setText(spanLabel(frame.zoomed.window.duration));
    zoomOut_->setEnabled(state_.canZoomOut());
    // Zooming in depends on the current frame, zooming out only on the state.
    zoomIn_->setEnabled(state_.canZoomIn(frame));
    jump_->setEnabled(!frame.atNewest);
    const bool today = Formats::relativeDay(frame.day, model_.services().clock->now()) == Formats::RelativeDay::today;
    jump_->setHelp(today ? tr("Jump to now") : tr("Jump to the end of the day"));
    band_->update();
}

void TimelineView::zoomOut() {
    state_.zoomOut();
    refresh();
}

void TimelineView::zoomIn() {
    state_.zoomIn(frame());
    refresh();
}

void TimelineView::jump() {
    const auto newest = state_.jump(frame());
    refresh();
    // The toolbar is refreshed for the moved state before the selection changes; with no newest
    // screenshot the selection stays as it is.
    if (newest) model_.setSelectedID(newest);
}

}  // namespace quillory
