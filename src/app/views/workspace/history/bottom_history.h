// The day strip and the filmstrip under the pane, shown in the moments lens over a non-empty
// list: a divider, the day strip titled with the day it shows ("Today", "Yesterday",
// "Tuesday, March 3") and the filmstrip, 14 apart. The window pads it 26 left and right and 18
// below.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace quillory {

class AppModel;
class Filmstrip;
class TimelineView;
class WorkspaceState;

class BottomHistory : public QWidget {
    Q_OBJECT

public:
    BottomHistory(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    // The day strip's title: the day of the selected screenshot, else of the day filter, else
    // of `now`, as "Today", "Yesterday" or the weekday, day and month written out.
    static QString timelineDay(std::optional<double> selected, std::optional<double> day, double now);

    TimelineView* dayStrip() const { return dayStrip_; }
    Filmstrip* filmstrip() const { return filmstrip_; }

private:
    QString timelineDay() const;

    AppModel& model_;
    TimelineView* dayStrip_;
    Filmstrip* filmstrip_;
};

}  // namespace quillory
