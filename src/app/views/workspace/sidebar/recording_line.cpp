/*
 * Shows the recording state in one row: the dot, the state's wording and a spinner while saving.
 * RecordingStateLabel paints a RecordingText and sizes itself to the text's measured width. On
 * each of four model signals, RecordingLine::refresh() derives a RecordingState from the model. It
 * passes that state to the dot and its text to the label, and shows or hides the spinner.
 */
#include "app/views/workspace/sidebar/recording_line.h"

#include "app/look/fonts.h"
#include "app/look/palette.h"
#include "app/model/app_model.h"
#include "app/views/common/spinner.h"
#include "app/views/workspace/sidebar/recording_dot.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace quillory {

RecordingStateLabel::RecordingStateLabel(QWidget* parent) : QWidget(parent) {
    QFont font = Fonts::style(Fonts::TextStyle::caption);
    font.setWeight(QFont::Medium);
    setFont(font);
    // Fixed vertically: its height is one line of its font.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RecordingStateLabel::setText(const RecordingText& text) {
    // Only the wording and the time start are compared; a text that matches both causes no
    // relayout.
    if (text.text == text_.text && text.timeStart == text_.timeStart) return;
    text_ = text;
    setAccessibleName(text_.text);
    // The width follows the text, so the layout must ask again.
    updateGeometry();
    update();
}

QSize RecordingStateLabel::sizeHint() const {
    // Both sizes are rounded up so the last glyph is not clipped.
    return QSize(static_cast<int>(std::ceil(text_.width(font()))), static_cast<int>(std::ceil(QFontMetricsF(font()).height())));
}

// The row may not squeeze the label below its text.
QSize RecordingStateLabel::minimumSizeHint() const { return sizeHint(); }

void RecordingStateLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Palette::primary());
    text_.draw(painter, QRectF(rect()));
}

RecordingLine::RecordingLine(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      dot_(new RecordingDot(RecordingState::of(model), this)),
      label_(new RecordingStateLabel(this)),
      saving_(new Spinner(Spinner::Size::mini, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    saving_->setToolTip(tr("Saving"));
    saving_->setAccessibleName(tr("Saving"));
    row->addWidget(saving_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    connect(&model_, &AppModel::isRecordingChanged, this, &RecordingLine::refresh);
    connect(&model_, &AppModel::pausedUntilChanged, this, &RecordingLine::refresh);
    connect(&model_, &AppModel::isSavingChanged, this, &RecordingLine::refresh);
    connect(&model_, &AppModel::timeZoneChanged, this, &RecordingLine::refresh);
    // Run once at once, so the line is right before any signal arrives.
    refresh();
}

void RecordingLine::refresh() {
    const RecordingState state = RecordingState::of(model_);
    dot_->setState(state);
    label_->setText(state.text());
    // The spinner takes space in the row only while the model is saving.
    saving_->setVisible(model_.isSaving());
}

}  // namespace quillory
