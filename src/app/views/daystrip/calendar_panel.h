// The month calendar of the workspace sidebar. It shows one month, shades each day by its
// screenshots (or, while a search or an application filter is in force, by its matches),
// rings today, fills the chosen day, and a click on any day makes it the day the window
// shows. The header moves to the previous or next month and back to this one.
//
// The day grid is one Tab stop (the chosen day, else today, else the first); inside it the
// arrow keys move a day or a week and Page Up and Page Down a month, crossing into the month
// they reach, and Space or Return chooses the day.
//
// Reads the model's day filter, the days of its totals and its table of matching days; sets
// the day filter. The shown month is the panel's own: it starts at the month it is given and
// follows the day filter whenever that changes to a day.
#pragma once

#include "app/views/daystrip/calendar_month.h"

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

class QGridLayout;

namespace quillory {

class AppModel;
class CalendarMonthTitle;
class HoverFill;

// One day of the shown month.
class CalendarDayButton : public QAbstractButton {
    Q_OBJECT

public:
    CalendarDayButton(AppModel& model, int day, double date, QWidget* parent = nullptr);

    int day() const { return day_; }
    // The start of the day.
    double date() const { return date_; }
    // Screenshots that day, or matches while the model has a table of them.
    std::int64_t count() const;
    bool isChosen() const;
    bool isToday() const;
    // "Thursday, March 5, 2026: 9 screenshots".
    QString help() const;
    // Tooltip, accessible name and hover for the model now.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // An arrow key asks for the day `days` on, or the same day `months` on.
    void moveRequested(int days, int months);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString countText() const;

    AppModel& model_;
    int day_;
    double date_;
    HoverFill* hover_;
    bool wasChosen_ = false;
};

class CalendarPanel : public QWidget {
    Q_OBJECT

public:
    // `month` is any instant in the month to show first.
    CalendarPanel(AppModel& model, double month, const WeekStyle& week = WeekStyle::ofLocale(),
                  QWidget* parent = nullptr);

    double month() const { return month_; }
    // Shows the month `months` later (earlier when negative).
    void move(int months);
    void showThisMonth();

    // The month in full ("September 2026"), and as drawn at the panel's width ("Sep 2026").
    QString title() const;
    QString shownTitle() const;
    bool offersThisMonth() const;
    QStringList weekdays() const;
    int leadingBlanks() const { return blanks_; }
    const std::vector<CalendarDayButton*>& dayButtons() const { return days_; }
    CalendarDayButton* dayButton(int day) const;
    // The one day Tab stops at.
    CalendarDayButton* tabStop() const;

private:
    void setMonth(double month);
    // Builds the day cells of the shown month.
    void rebuild();
    // The title, "This month" and every day for the model now.
    void refresh();
    void placeTabStop();
    // Moves the focus to the day `days` or `months` from `date`, showing its month.
    void focusFrom(double date, int days, int months);

    AppModel& model_;
    WeekStyle week_;
    double month_;
    int blanks_ = 0;
    CalendarMonthTitle* title_ = nullptr;
    QAbstractButton* thisMonth_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<CalendarDayButton*> days_;
};

}  // namespace quillory
