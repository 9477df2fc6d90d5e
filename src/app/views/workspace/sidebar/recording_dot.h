// The small dot beside the recording state in the sidebar: 7 across, green while recording,
// orange while a timed pause runs, grey while off. While recording (and unless motion is
// reduced) it breathes: its opacity eases from 1 to 0.45 in 1.3 seconds and back, endlessly;
// when it stops breathing it eases back to full opacity.
#pragma once

#include "app/views/workspace/recording_state.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace quillory {

class RecordingDot : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 7;
    static constexpr qreal dimmest = 0.45;

    explicit RecordingDot(RecordingState state, QWidget* parent = nullptr);

    RecordingState state() const { return state_; }
    void setState(RecordingState state);

    // The colour for the state now.
    QColor color() const;
    // Whether it pulses (recording, motion not reduced, shown once).
    bool isBreathing() const { return breathing_; }
    qreal opacity() const { return opacity_; }
    // The endless pulse, and the ease back to full opacity.
    QVariantAnimation* pulse() const { return pulse_; }
    QVariantAnimation* settle() const { return settle_; }

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Recomputes breathing for the state and the motion setting now, once the dot was shown.
    void breathe();
    void setOpacity(qreal opacity);

    RecordingState state_;
    bool shown_ = false;
    bool breathing_ = false;
    qreal opacity_ = 1;
    QVariantAnimation* pulse_;
    QVariantAnimation* settle_;
};

}  // namespace quillory
