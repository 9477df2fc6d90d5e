// The top bar's record button, in the three recording states:
//   recording   "Pause"            a green dot before the title   quiet
//   paused      "Resume"           the record symbol              filled with the accent
//   off         "Start recording"  the record symbol              filled with the accent
// The full form shows the mark and the title; the compact form, for a narrow bar, shows the
// symbol alone ("pause.fill" while recording, else "record.circle"). Either toggles recording.
// It is disabled in demo mode and wherever recording cannot start, with the reason as its
// tooltip and accessible description; during a timed pause its tooltip names the time the pause
// ends.
#pragma once

#include "app/views/workspace/recording_state.h"
#include "app/views/workspace/top_bar/header_button.h"

namespace quillory {

class AppModel;

class RecordButton : public HeaderButton {
    Q_OBJECT

public:
    // What the button shows for a recording state.
    struct Face {
        QString title;
        QString symbol;
        bool dotMark = false;  // a dot before the title in place of the symbol
        bool prominent = false;
        bool operator==(const Face&) const = default;
    };
    static Face faceOf(const RecordingState& state);

    explicit RecordButton(AppModel& model, QWidget* parent = nullptr);

    const Face& face() const { return face_; }
    bool isCompact() const { return compact_; }
    void setCompact(bool compact);
    // The widths of the two forms.
    int fullWidth() const;
    int compactWidth() const;

protected:
    int contentWidth() const override;
    void paintContent(QPainter& painter, const QRectF& box, const QColor& color) override;

private:
    void refresh();

    AppModel& model_;
    Face face_;
    bool compact_ = false;
};

}  // namespace quillory
