// The small dot beside the recording state in the sidebar: 7 across, green while recording,
// orange while a timed pause runs, grey while off. While recording (and unless motion is
// reduced) it breathes: its opacity eases from 1 to 0.45 in 1.3 seconds and back, endlessly;
// when it stops breathing it eases back to full opacity.
//
// The breath is stepped ten times a second, which a fade of 7 pixels needs, not at the
// display's rate, and only while someone can see it: while its window is inactive (behind
// others), minimised or not exposed, the dot holds still at full opacity, so a window left
// open costs no wakeups.
#pragma once

#include "app/views/workspace/recording_state.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;
class QWindow;

namespace quillory {

class RecordingDot : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 7;
    static constexpr qreal dimmest = 0.45;
    // The time between two steps of the breath.
    static constexpr int stepMilliseconds = 100;

    explicit RecordingDot(RecordingState state, QWidget* parent = nullptr);
    ~RecordingDot() override;

    RecordingState state() const { return state_; }
    void setState(RecordingState state);

    // The colour for the state now.
    QColor color() const;
    // Whether it breathes (recording, motion not reduced, shown once).
    bool isBreathing() const { return breathing_; }
    // Whether the breath is being stepped now: it breathes and its window can be seen.
    bool isStepping() const { return steps_.isActive(); }
    qreal opacity() const { return opacity_; }
    // The opacity `milliseconds` into a breath (both ways, 2.6 seconds, then again).
    static qreal breathAt(qint64 milliseconds);
    // The ease back to full opacity.
    QVariantAnimation* settle() const { return settle_; }

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Recomputes breathing for the state and the motion setting now, once the dot was shown.
    void breathe();
    // Steps the breath while it breathes and its window can be seen; else holds it still.
    void followWindow();
    bool windowSeen() const;
    // Watches the window the dot is in (its state) and its surface (exposure).
    void watchWindow();
    void step();
    void setOpacity(qreal opacity);

    RecordingState state_;
    bool shown_ = false;
    bool breathing_ = false;
    qreal opacity_ = 1;
    QVariantAnimation* settle_;
    QTimer steps_;
    // Since the breath last started from full opacity.
    QElapsedTimer breath_;
    QPointer<QWidget> watchedWindow_;
    QPointer<QWindow> watchedSurface_;
};

}  // namespace quillory
