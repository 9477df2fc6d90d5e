// The sidebar footer's first line: the recording dot, the state's wording (caption, medium)
// and, while a screenshot is being saved, a mini spinner ("Saving"). Follows the model's
// recording, pause and saving fields.
#pragma once

#include "app/views/workspace/recording_state.h"

#include <QWidget>

namespace quillory {

class AppModel;
class RecordingDot;
class Spinner;

// The wording of a recording state in one line, the pause's end in orange with digits of equal
// width.
class RecordingStateLabel : public QWidget {
    Q_OBJECT

public:
    explicit RecordingStateLabel(QWidget* parent = nullptr);

    const RecordingText& text() const { return text_; }
    void setText(const RecordingText& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RecordingText text_;
};

class RecordingLine : public QWidget {
    Q_OBJECT

public:
    explicit RecordingLine(AppModel& model, QWidget* parent = nullptr);

    RecordingDot* dot() const { return dot_; }
    RecordingStateLabel* label() const { return label_; }
    Spinner* savingIndicator() const { return saving_; }

private:
    void refresh();

    AppModel& model_;
    RecordingDot* dot_;
    RecordingStateLabel* label_;
    Spinner* saving_;
};

}  // namespace quillory
