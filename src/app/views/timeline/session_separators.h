// What stands above a session row in the timeline lens: the name of a new day while the list
// spans several days, or else the time away from the stretch before.
#pragma once

#include "core/retrieval/day_sessions.h"

#include <QString>
#include <QWidget>

namespace quillory {

// "Today", "Yesterday" or "Thursday, March 5", then a hairline across the rest of the width.
// 4 above it when it opens the list, 26 otherwise; 10 below. A heading for assistive
// technologies.
class DayHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int firstTop = 4;
    static constexpr int laterTop = 26;
    static constexpr int bottom = 10;
    static constexpr int lineGap = 12;

    // `day`: any moment of the day it names; `now` decides "Today" and "Yesterday".
    DayHeader(double day, bool first, double now, QWidget* parent = nullptr);

    void setDay(double day, bool first, double now);
    const QString& text() const { return name_; }
    bool isFirst() const { return first_; }

    static QString name(double day, double now);
    static int heightFor(bool first);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    bool first_ = false;
};

// The time between two stretches of one day, level with the rows' gutter and rail: four dots
// in the rail and "25 min away", or, for a stretch that carries straight on from the one
// before, a solid rail and "still going".
class SessionBreak : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 26;
    static constexpr int labelGap = 12;
    static constexpr int dots = 4;
    static constexpr qreal dotSide = 1.5;
    static constexpr qreal dotSpacing = 3;

    // `session` is the stretch below the break, `after` the one above it.
    SessionBreak(const Session& session, const Session& after, QWidget* parent = nullptr);

    void setSessions(const Session& session, const Session& after);
    bool isContinuing() const { return continuing_; }
    const QString& text() const { return label_; }

    // "still going" or "25 min away", and what assistive technologies read.
    static QString label(double gap, bool continuing);
    static QString spokenLabel(double gap, bool continuing);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool continuing_ = false;
    QString label_;
};

}  // namespace quillory
