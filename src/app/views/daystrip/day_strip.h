// The day strip under the screenshot viewer: one day of the listed screenshots on a time axis
// that the owner zooms and moves along. A toolbar row names the day, says how long the
// visible span is and offers zoom out, zoom in and a jump to the newest screenshot; the band
// below draws the day and carries the gestures (day_strip_band.h).
//
// The strip shows the day of the selected screenshot, else of the day filter, else today, and
// only the screenshots the model lists (a search or an application filter narrows them). It
// reads the model's list, selection and day filter, and sets the selection. Its zoom and pin
// live as long as the widget and are never saved; "--snapshot-zoom" gives the first zoom.
#pragma once

#include "app/views/daystrip/day_strip_state.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace quillory {

class AppModel;
class DayStripBand;
class DigitLabel;
class Label;
class ToolbarIconButton;

class TimelineView : public QWidget {
    Q_OBJECT

public:
    // `dayLabel` is drawn as given ("Today", "Yesterday", "Thursday, March 5").
    TimelineView(AppModel& model, const QString& dayLabel, QWidget* parent = nullptr);

    QString dayLabel() const;
    void setDayLabel(const QString& dayLabel);

    // The text of the span label for a duration in seconds ("25 min", "1 h 31 min", "2 h").
    static QString spanLabel(double seconds);

    const DayStripState& state() const { return state_; }
    DayStripFrame frame() const;

    QString spanText() const;
    ToolbarIconButton* zoomOutButton() const { return zoomOut_; }
    ToolbarIconButton* zoomInButton() const { return zoomIn_; }
    ToolbarIconButton* jumpButton() const { return jump_; }
    DayStripBand* band() const { return band_; }

private:
    // The model changed: a new day clears the pin; the toolbar and band follow.
    void modelChanged();
    void selectionChanged();
    // The toolbar's texts and enablement, and the band, for the state and model now.
    void refresh();
    void zoomOut();
    void zoomIn();
    void jump();

    AppModel& model_;
    DayStripState state_;
    // The day of the last redraw, to notice a change of day.
    std::optional<double> shownDay_;
    Label* dayLabel_ = nullptr;
    DigitLabel* span_ = nullptr;
    ToolbarIconButton* zoomOut_ = nullptr;
    ToolbarIconButton* zoomIn_ = nullptr;
    ToolbarIconButton* jump_ = nullptr;
    DayStripBand* band_ = nullptr;
};

}  // namespace quillory
