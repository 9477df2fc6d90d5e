/*
 * Builds the sidebar's month calendar as Qt widgets: a header with a title that shortens to fit, a
 * "This month" button and two chevrons, then a grid whose first row holds weekday names and whose
 * later rows hold one CalendarDayButton per day. CalendarPanel keeps the shown month in month_ and
 * recreates the day buttons through rebuild only when setMonth lands in another month; refresh,
 * run on every model change, repaints each day and reassigns the single Tab stop. Day buttons read
 * the model for counts, choice and today, set the day filter on click, and turn keys into
 * moveRequested, which the panel turns into a month change and a focus move.
 */
#include "app/views/daystrip/calendar_panel.h"

#include "app/look/focus_ring.h"
#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/hover_fill.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace quillory {

namespace {

constexpr int cellHeight = 22;
constexpr qreal dayCornerRadius = 4;
constexpr qreal headerFontSize = 10;

// A borderless header button: a text or a symbol on the hover fill, the whole frame clickable.
class CalendarHeaderButton : public QAbstractButton {
public:
    // An empty frame is sized from the text; symbol buttons pass a fixed frame, since their text
    // is empty.
    CalendarHeaderButton(const QString& text, const QString& symbol, ColorRole color, QSize frame, QWidget* parent = nullptr)
        : QAbstractButton(parent), symbol_(symbol), color_(color), frame_(frame) {
        setText(text);
        setFont(Fonts::system(headerFontSize));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        hoverFill(this, dayCornerRadius);
        if (frame_.isEmpty()) {
            // Padded 5 left and right and 2 above and below.
            const QFontMetricsF metrics(font());
            frame_ = QSize(qCeil(metrics.horizontalAdvance(text)) + 10, qCeil(metrics.height()) + 4);
        }
        setFixedSize(frame_);
    }

    QSize sizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasFocus()) FocusRing::paint(painter, QRectF(rect()), dayCornerRadius);
        if (!symbol_.isEmpty()) {
            Symbols::paint(painter, QRectF(rect()), symbol_, Fonts::symbolSize(font()), color_());
            return;
        }
        painter.setPen(color_());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QString symbol_;
    ColorRole color_;
    QSize frame_;
};

// A day as assistive technologies see it: a button that is selected while it is the chosen day.
class AccessibleDay : public QAccessibleWidget {
public:
    explicit AccessibleDay(CalendarDayButton* day) : QAccessibleWidget(day, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // Selected follows the model's chosen day, read afresh at each query.
        state.selected = static_cast<CalendarDayButton*>(widget())->isChosen();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // The press action clicks the button, so it sets the day filter just as a mouse click
        // does.
        if (name == pressAction()) static_cast<CalendarDayButton*>(widget())->click();
    }
};

// Factory for QAccessible: it builds an AccessibleDay only for CalendarDayButton objects and
// returns nullptr for anything else, leaving those to Qt's other factories.
QAccessibleInterface* accessibleDay(const QString& className, QObject* object) {
    if (className == QLatin1String(CalendarDayButton::staticMetaObject.className()))
        if (auto* day = qobject_cast<CalendarDayButton*>(object)) return new AccessibleDay(day);
    return nullptr;
}

}  // namespace

// The month's name and year, as the locale writes them: in full when they fit, else with the
// month abbreviated ("Sep 2026"), so a narrow header keeps the year.
class CalendarMonthTitle : public QWidget {
public:
    CalendarMonthTitle() {
        setFont(Fonts::system(12, QFont::Medium));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    QString text() const { return full_; }
    void setMonth(double month) {
        full_ = Formats::monthYear(month);
        // The "yMMM" skeleton gives the short form, kept for when the full text does not fit.
        short_ = Formats::skeleton(month, "yMMM");
        setAccessibleName(full_);
        updateGeometry();
        update();
    }
    // What is drawn at the present width.
    QString shown() const {
        const QFontMetricsF metrics(font());
        if (metrics.horizontalAdvance(full_) <= width()) return full_;
        // Full text when it fits, else the short form, elided at the right if even that is too
        // wide.
        return metrics.elidedText(short_, Qt::ElideRight, width());
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(qCeil(metrics.horizontalAdvance(full_)), qCeil(metrics.height()));
    }
    // A zero minimum width lets the header squeeze the title, which then falls back to the short
    // form.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Palette::primary());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown());
    }

private:
    QString full_;
    QString short_;
};

CalendarDayButton::CalendarDayButton(AppModel& model, int day, double date, QWidget* parent)
    : QAbstractButton(parent), model_(model), day_(day), date_(date), hover_(hoverFill(this, dayCornerRadius)) {
    // A function-local static installs the accessibility factory once per process, when the first
    // day button is made.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleDay);
        return true;
    }();
    Q_UNUSED(installed);
    setText(QString::number(day));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The panel makes one day the grid's Tab stop.
    setFocusPolicy(Qt::NoFocus);
    // A click sets the model's day filter to this day's start.
    connect(this, &QAbstractButton::clicked, this, [this] { model_.setDay(date_); });
    refresh();
}

std::int64_t CalendarDayButton::count() const {
    // The match table, while the model has one, replaces the day totals; a day missing from the
    // table in use counts 0.
    const auto& counts = model_.dayMatches() ? *model_.dayMatches() : model_.stats().days;
    const auto found = counts.find(date_);
    return found == counts.end() ? 0 : found->second;
}

bool CalendarDayButton::isChosen() const {
    const Calendar calendar;
    // Civil dates are compared rather than instants, so any instant in the chosen day matches;
    // with no day filter nothing is chosen.
    return model_.day() && calendar.date(*model_.day()) == calendar.date(date_);
}

bool CalendarDayButton::isToday() const {
    const Calendar calendar;
    return calendar.date(model_.services().clock->now()) == calendar.date(date_);
}

QString CalendarDayButton::countText() const {
    const std::int64_t n = count();
    // One gets its own singular string; every other count, zero included, takes the plural with a
    // formatted number.
    if (model_.dayMatches()) return n == 1 ? tr("1 match") : tr("%1 matches").arg(Formats::count(n));
    return n == 1 ? tr("1 screenshot") : tr("%1 screenshots").arg(Formats::count(n));
}

QString CalendarDayButton::help() const {
    return tr("%1: %2").arg(Formats::dateTime(date_, DateStyle::full, DateStyle::none), countText());
}

void CalendarDayButton::refresh() {
    const QString date = Formats::dateTime(date_, DateStyle::full, DateStyle::none);
    setToolTip(tr("%1: %2").arg(date, countText()));
    setAccessibleName(tr("%1, %2").arg(date, countText()));
    const bool chosen = isChosen();
    // The chosen day, drawn on the full accent, gets no hover fill.
    hover_->setActive(!chosen);
    // Assistive tools hear of a selection change only when the chosen state flips, not on every
    // refresh.
    if (chosen != wasChosen_) {
        wasChosen_ = chosen;
        if (QAccessible::isActive()) {
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    update();
}

QSize CalendarDayButton::sizeHint() const { return QSize(24, cellHeight); }

QSize CalendarDayButton::minimumSizeHint() const { return QSize(10, cellHeight); }

void CalendarDayButton::keyPressEvent(QKeyEvent* event) {
    // Any modifier besides the keypad one goes to the default handling, so Shift or Ctrl with an
    // arrow is not taken as a move.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    // Left and Right swap their steps in right-to-left layouts, where later days sit to the left.
    case Qt::Key_Left: Q_EMIT moveRequested(layoutDirection() == Qt::RightToLeft ? 1 : -1, 0); return;
    case Qt::Key_Right: Q_EMIT moveRequested(layoutDirection() == Qt::RightToLeft ? -1 : 1, 0); return;
    // Up and Down step a week, the height of one grid row.
    case Qt::Key_Up: Q_EMIT moveRequested(-7, 0); return;
    case Qt::Key_Down: Q_EMIT moveRequested(7, 0); return;
    case Qt::Key_PageUp: Q_EMIT moveRequested(0, -1); return;
    case Qt::Key_PageDown: Q_EMIT moveRequested(0, 1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: click(); return;
    default: QAbstractButton::keyPressEvent(event);
    }
}

void CalendarDayButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool chosen = isChosen();
    const bool today = isToday();
    const std::int64_t n = count();
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()), dayCornerRadius);

    // The chosen day gets the full accent; other days with a count get it at CalendarMonth::shade,
    // e.g. 0.34 for ten.
    if (chosen) painter.fillPath(shape, Palette::accent());
    else if (n >= 1) painter.fillPath(shape, Palette::withOpacity(Palette::accent(), CalendarMonth::shade(n)));
    // Today's one-pixel ring is inset half a pixel so the line falls on whole pixels, and appears
    // only when today is not chosen.
    if (today && !chosen) {
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.75), 1));
        painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dayCornerRadius));
    }
    if (hasFocus() && chosen) {
        // The accent ring would vanish on the chosen day's accent fill.
        painter.setPen(QPen(Palette::onAccent(), FocusRing::width));
        const qreal half = FocusRing::width / 2;
        // Inset by half the ring's width so the whole stroke stays inside the button, with the
        // corner radius shrunk to match.
        painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), dayCornerRadius - half));
    } else if (hasFocus()) {
        FocusRing::paint(painter, QRectF(rect()), dayCornerRadius);
    }

    painter.setFont(Fonts::system(11, chosen || today ? QFont::DemiBold : QFont::Normal));
    // Text colour: on-accent when chosen, primary for days with a count, secondary for days with
    // none.
    painter.setPen(chosen ? Palette::onAccent() : n >= 1 ? Palette::primary() : Palette::secondary());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

CalendarPanel::CalendarPanel(AppModel& model, double month, const WeekStyle& week, QWidget* parent)
    : QWidget(parent), model_(model), week_(week), month_(month) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    title_ = new CalendarMonthTitle;
    header->addWidget(title_, 1);
    // An empty QSize makes the header button size itself to its text.
    thisMonth_ = new CalendarHeaderButton(tr("This month"), QString(), Palette::accent, QSize());
    connect(thisMonth_, &QAbstractButton::clicked, this, &CalendarPanel::showThisMonth);
    header->addWidget(thisMonth_);
    auto* previous = new CalendarHeaderButton(QString(), QStringLiteral("chevron.left"), Palette::primary, QSize(20, 18));
    previous->setToolTip(tr("Previous month"));
    previous->setAccessibleName(tr("Previous month"));
    connect(previous, &QAbstractButton::clicked, this, [this] { move(-1); });
    auto* next = new CalendarHeaderButton(QString(), QStringLiteral("chevron.right"), Palette::primary, QSize(20, 18));
    next->setToolTip(tr("Next month"));
    next->setAccessibleName(tr("Next month"));
    connect(next, &QAbstractButton::clicked, this, [this] { move(1); });
    header->addWidget(previous);
    header->addWidget(next);
    column->addLayout(header);

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(3);
    grid_->setVerticalSpacing(5);
    // Column order comes from the same WeekStyle that rebuild hands to leadingBlanks, so names sit
    // above their days.
    const QStringList weekdays = CalendarMonth::weekdayRow(week_);
    for (int columnIndex = 0; columnIndex < 7; ++columnIndex) {
        grid_->setColumnStretch(columnIndex, 1);
        grid_->setColumnMinimumWidth(columnIndex, 10);
        auto* weekday = new Label(weekdays[columnIndex], headerFontSize, QFont::Normal, Palette::secondary);
        weekday->setAlignment(Qt::AlignCenter);
        // Read in full: the narrow names repeat ("S", "T").
        const int weekdayNumber = (week_.firstWeekday - 1 + columnIndex) % 7;  // 0 = Sunday
        // QLocale numbers days from 1 = Monday to 7 = Sunday, so Sunday's 0 becomes 7.
        weekday->setAccessibleName(QLocale().standaloneDayName(weekdayNumber == 0 ? 7 : weekdayNumber));
        grid_->addWidget(weekday, 0, columnIndex);
    }
    column->addLayout(grid_);
    column->addStretch(1);

    // Only a set day filter moves the month; clearing it leaves the shown month as it is.
    connect(&model_, &AppModel::dayChanged, this, [this] {
        if (model_.day()) setMonth(*model_.day());
    });
    connect(&model_, &AppModel::changed, this, &CalendarPanel::refresh);
    // The days' starts are instants of the zone they were laid out in.
    connect(&model_, &AppModel::timeZoneChanged, this, [this] {
        // Re-centred on the chosen day, else now, then rebuilt even when the month stays the same.
        month_ = model_.day().value_or(model_.services().clock->now());
        rebuild();
    });
    rebuild();
}

void CalendarPanel::move(int months) {
    // A move outside the calendar's years gives no value and is ignored.
    if (const auto moved = CalendarMonth::moved(month_, months, Calendar())) setMonth(*moved);
}

void CalendarPanel::showThisMonth() { setMonth(model_.services().clock->now()); }

QString CalendarPanel::title() const { return title_->text(); }

QString CalendarPanel::shownTitle() const { return title_->shown(); }

bool CalendarPanel::offersThisMonth() const { return !thisMonth_->isHidden(); }

QStringList CalendarPanel::weekdays() const { return CalendarMonth::weekdayRow(week_); }

CalendarDayButton* CalendarPanel::dayButton(int day) const {
    for (CalendarDayButton* button : days_) {
        if (button->day() == day) return button;
    }
    return nullptr;
}

void CalendarPanel::setMonth(double month) {
    // A move within the shown month only updates month_; the cells already fit it.
    const bool other = !CalendarMonth::sameMonth(month, month_, Calendar());
    month_ = month;
    if (other) rebuild();
}

void CalendarPanel::rebuild() {
    // Later, not now: a day's own key press may be what moves the month.
    for (CalendarDayButton* button : days_) {
        // Taken out of the layout and hidden at once so the old cells leave the grid now, though
        // the objects live on until the event loop deletes them.
        grid_->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    days_.clear();

    const Calendar calendar;
    const double first = CalendarMonth::first(month_, calendar);
    blanks_ = CalendarMonth::leadingBlanks(first, week_.firstWeekday, calendar);
    const int count = CalendarMonth::dayCount(month_, calendar);
    for (int day = 1; day <= count; ++day) {
        // Cells run row by row from the first column: with 2 blanks day 10 is cell 11, row 1 + 11
        // / 7 = 2, column 11 % 7 = 4. Row 0 holds the weekday names.
        const int cell = blanks_ + day - 1;
        auto* button = new CalendarDayButton(model_, day, CalendarMonth::dayStart(first, day, calendar), this);
        connect(button, &CalendarDayButton::moveRequested, this,
                [this, date = button->date()](int days, int months) { focusFrom(date, days, months); });
        grid_->addWidget(button, 1 + cell / 7, cell % 7);
        // At once, not on the next turn of the event loop: the panel may be drawn before it.
        button->show();
        days_.push_back(button);
    }
    refresh();
}

void CalendarPanel::refresh() {
    title_->setMonth(month_);
    // Hidden while the shown month is the current one.
    thisMonth_->setVisible(!CalendarMonth::sameMonth(month_, model_.services().clock->now(), Calendar()));
    for (CalendarDayButton* button : days_) button->refresh();
    placeTabStop();
}

CalendarDayButton* CalendarPanel::tabStop() const {
    for (CalendarDayButton* button : days_)
        if (button->focusPolicy() & Qt::TabFocus) return button;
    return nullptr;
}

void CalendarPanel::placeTabStop() {
    // The grid is one Tab stop: the day with the focus, else the chosen day, today or the first.
    CalendarDayButton* stop = nullptr;
    // Tests run in priority order over all days and the !stop check keeps the first match, so
    // focus beats chosen beats today whatever their positions in the grid.
    const std::function<bool(const CalendarDayButton*)> wanted[] = {
        [](const CalendarDayButton* day) { return day->hasFocus(); },
        [](const CalendarDayButton* day) { return day->isChosen(); },
        [](const CalendarDayButton* day) { return day->isToday(); },
    };
    for (const auto& test : wanted) {
        for (CalendarDayButton* button : days_)
            if (!stop && test(button)) stop = button;
    }
    // When no day passes any test, the month's first day takes the stop.
    if (!stop && !days_.empty()) stop = days_.front();
    // Every other day leaves the Tab chain, keeping the grid to one stop.
    for (CalendarDayButton* button : days_) button->setFocusPolicy(button == stop ? Qt::TabFocus : Qt::NoFocus);
}

void CalendarPanel::focusFrom(double date, int days, int months) {
    const Calendar calendar;
    std::optional<double> target = date;
    // Stepping 7 from the 28th of a 30-day month reaches the 5th of the next, and setMonth below
    // then rebuilds for that month.
    if (days != 0) target = calendar.addingDays(date, days);
    // A month step keeps the day of the month, cut down to the target month's length; a step
    // outside the calendar's years leaves no target.
    if (months != 0) target = CalendarMonth::moved(date, months, calendar);
    if (!target) return;
    // setMonth may rebuild, so the search below runs over the new month's buttons.
    setMonth(*target);
    const CivilDate wanted = calendar.date(*target);
    for (CalendarDayButton* button : days_) {
        if (calendar.date(button->date()) != wanted) continue;
        // The found day becomes the only Tab stop before it takes the focus.
        for (CalendarDayButton* other : days_) other->setFocusPolicy(other == button ? Qt::TabFocus : Qt::NoFocus);
        button->setFocus(Qt::OtherFocusReason);
        return;
    }
}

}  // namespace quillory
