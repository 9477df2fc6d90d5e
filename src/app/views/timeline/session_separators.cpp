/*
 * Draws the two kinds of separator between session rows: a day header, which is a name followed by
 * a hairline, and a break, which is a column of dots or a solid rail with a caption. In both,
 * setDay or setSessions stores the text, sets the accessible name and asks for a repaint, so
 * paintEvent only draws the stored fields. Each constructor first calls installAccessibility,
 * which registers one accessibility factory the first time it runs. That factory gives both
 * classes an interface with no children, so each separator reads as a single element.
 */
#include "app/views/timeline/session_separators.h"

#include "app/look/formats.h"
#include "app/look/palette.h"
#include "app/views/timeline/session_look.h"
#include "app/views/timeline/session_row.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillory {
namespace {

// A separator is one element for assistive technologies, its drawing hidden: a heading for a
// day, static text for a break.
class SeparatorAccessible : public QAccessibleWidget {
public:
    SeparatorAccessible(QWidget* separator, QAccessible::Role role) : QAccessibleWidget(separator, role) {}

    // With no children reported, assistive technologies cannot walk into the drawing, and only the
    // accessible name set in setDay or setSessions is read.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Qt passes every installed factory a class name. A match on the meta-object name gives a heading
// for a DayHeader and static text for a SessionBreak. Non-widgets and any other class return null,
// which leaves them to other factories.
QAccessibleInterface* accessibleSeparator(const QString& className, QObject* object) {
    if (!object->isWidgetType()) return nullptr;
    if (className == QLatin1String(DayHeader::staticMetaObject.className())) {
        return new SeparatorAccessible(static_cast<QWidget*>(object), QAccessible::Heading);
    }
    if (className == QLatin1String(SessionBreak::staticMetaObject.className())) {
        return new SeparatorAccessible(static_cast<QWidget*>(object), QAccessible::StaticText);
    }
    return nullptr;
}

void installAccessibility() {
    // A function-local static is initialised once, however many separators are built, so the
    // factory is installed only once. The flag exists only to carry that initialiser.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleSeparator);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

// --- DayHeader ---

DayHeader::DayHeader(double day, bool first, double now, QWidget* parent) : QWidget(parent) {
    installAccessibility();
    setFont(SessionLook::dayFont());
    // The name is filled through the same path that later updates use, so it is ready before the
    // first paint.
    setDay(day, first, now);
}

void DayHeader::setDay(double day, bool first, double now) {
    name_ = name(day, now);
    first_ = first;
    setAccessibleName(name_);
    update();
}

QString DayHeader::name(double day, double now) {
    switch (Formats::relativeDay(day, now)) {
    case Formats::RelativeDay::today: return tr("Today");
    case Formats::RelativeDay::yesterday: return tr("Yesterday");
    case Formats::RelativeDay::other: break;
    }
    return Formats::weekdayDayMonth(day);
}

// The first header has 4 above its line and later headers have 26, with 10 below both. For a line
// height of 20 that gives 34 and 56.
int DayHeader::heightFor(bool first) {
    return (first ? firstTop : laterTop) + SessionLook::lineHeight(SessionLook::dayFont()) + bottom;
}

QSize DayHeader::sizeHint() const { return QSize(640, heightFor(first_)); }

void DayHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int top = first_ ? firstTop : laterTop;
    const QRectF line(0, top, width(), SessionLook::lineHeight(font()));
    painter.setPen(Palette::primary());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, name_);
    // The hairline starts 12 past the name's advance, rounded up, and is 1 high at the line's
    // centre. If the name leaves no room, no line is drawn.
    const qreal after = std::ceil(QFontMetricsF(font()).horizontalAdvance(name_)) + lineGap;
    if (after < width()) painter.fillRect(QRectF(after, std::round(line.center().y() - 0.5), width() - after, 1), Palette::edge());
}

// --- SessionBreak ---

SessionBreak::SessionBreak(const Session& session, const Session& after, QWidget* parent) : QWidget(parent) {
    installAccessibility();
    setFont(SessionLook::captionFont());
    setSessions(session, after);
}

void SessionBreak::setSessions(const Session& session, const Session& after) {
    // The lower stretch's start minus the upper one's end. A continuing stretch ignores it and
    // shows "still going".
    const double gap = session.start - after.end;
    continuing_ = session.continues;
    label_ = label(gap, continuing_);
    setAccessibleName(spokenLabel(gap, continuing_));
    update();
}

QString SessionBreak::label(double gap, bool continuing) {
    return continuing ? tr("still going") : tr("%1 away").arg(SessionRow::spell(gap));
}

QString SessionBreak::spokenLabel(double gap, bool continuing) {
    return continuing ? tr("Still going") : tr("Away for %1").arg(SessionRow::spell(gap));
}

QSize SessionBreak::sizeHint() const { return QSize(640, height); }

void SessionBreak::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rail's centre uses SessionRow's gutter and rail widths, so the dots or solid rail line
    // up with the rows' rail.
    const qreal centre = SessionRow::gutterWidth + SessionRow::railWidth / 2.0;
    if (continuing_) {
        painter.fillRect(QRectF(centre - SessionRow::lineWidth / 2, 0, SessionRow::lineWidth, height),
                         Palette::withOpacity(Palette::accent(), 0.35));
    } else {
        // Four dots of 1.5 with 3 between them make a column 15 high. In a height of 26 it starts
        // at (26 - 15) / 2 = 5.5.
        const qreal column = dots * dotSide + (dots - 1) * dotSpacing;
        qreal y = (height - column) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::secondary());
        for (int i = 0; i < dots; ++i) {
            painter.drawEllipse(QRectF(centre - dotSide / 2, y, dotSide, dotSide));
            y += dotSide + dotSpacing;
        }
    }
    painter.setPen(Palette::secondary());
    const qreal left = SessionRow::gutterWidth + SessionRow::railWidth + labelGap;
    // The caption starts 12 past the rail. A widget narrower than that gets a zero-width rectangle
    // instead of a negative one.
    painter.drawText(QRectF(left, 0, std::max(0.0, width() - left), height), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

}  // namespace quillory
