/*
 * Builds one checkable Segment per lens case and stores them in segments_, indexed by the case
 * value. It places them left to right inside the padding, and sizes the picker to their fixed
 * widths. A segment never selects itself: a click only emits lensChosen, and the chosen state
 * changes only through setLens, which re-marks every segment and slides the pill. pill_ is the one
 * rectangle painted under the chosen segment. Each animation step writes it, and it is set
 * directly when there is nothing to animate. The segments are child widgets, so they paint over
 * the well and the pill that the picker draws.
 */
#include "app/views/workspace/top_bar/lens_picker.h"

#include "app/look/accessible_role.h"
#include "app/look/card.h"
#include "app/look/focus_ring.h"
#include "app/look/fonts.h"
#include "app/look/hover_fill.h"
#include "app/look/motion.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"
#include "app/views/workspace/top_bar/header_well.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace quillory {
namespace {

constexpr int padding = 3;
constexpr int spacing = 2;
constexpr int segmentHeight = 24;
constexpr int segmentSideInset = 11;
constexpr int symbolGap = 6;
constexpr qreal wellRadius = 8;
constexpr qreal pillRadius = 5;

QFont labelFont() { return Fonts::system(12, QFont::Medium); }
QFont symbolFont() { return Fonts::system(11, QFont::Medium); }

class Segment : public QAbstractButton {
public:
    // Each segment is fixed at its own size hint, so the row never stretches it. Its hover fill
    // uses the pill's radius so the two shapes match.
    Segment(Lens lens, QWidget* parent) : QAbstractButton(parent), lens_(lens) {
        // A radio button of the picker's group: the chosen one is the group's Tab stop.
        AccessibleRole::set(this, QAccessible::RadioButton);
        setCheckable(true);
        setToolTip(lens.help());
        setAccessibleName(LensPicker::label(lens));
        setAccessibleDescription(lens.help());
        fill_ = hoverFill(this, pillRadius);
        setFixedSize(sizeHint());
    }

    // Only the chosen segment is a Tab stop, so Tab enters the group once. Its hover fill is
    // switched off because it already lies on the pill.
    void setSelected(bool selected) {
        setChecked(selected);
        setFocusPolicy(selected ? Qt::TabFocus : Qt::NoFocus);
        fill_->setActive(!selected);
        update();
    }

    // The width runs inset, symbol, gap, label, inset. With a symbol 13 wide and a label 50 wide,
    // that gives 11 + 13 + 6 + 50 + 11 = 91 by 24.
    QSize sizeHint() const override {
        const int text = QFontMetrics(labelFont()).horizontalAdvance(LensPicker::label(lens_));
        return QSize(segmentSideInset + Fonts::symbolSize(symbolFont()) + symbolGap + text + segmentSideInset, segmentHeight);
    }

protected:
    // The picker decides what is chosen: a click never unchecks the chosen segment.
    void nextCheckState() override {}

    // The arrows choose the segment beside, which takes the focus, as in any radio group.
    void keyPressEvent(QKeyEvent* event) override {
        // Left and Right swap in a right-to-left layout, so the arrow moves the way it points on
        // screen. Up and Down always follow the case order.
        int step = 0;
        const bool reversed = layoutDirection() == Qt::RightToLeft;
        switch (event->key()) {
        case Qt::Key_Left: step = reversed ? 1 : -1; break;
        case Qt::Key_Right: step = reversed ? -1 : 1; break;
        case Qt::Key_Up: step = -1; break;
        case Qt::Key_Down: step = 1; break;
        default: QAbstractButton::keyPressEvent(event); return;
        }
        const int count = static_cast<int>(Lens::allCases.size());
        // The case values are treated as 0 to count-1. Adding count before the modulo keeps the
        // result non-negative: from case 0 stepping -1 gives (0 - 1 + 3) % 3 = 2, which wraps to
        // the last segment.
        const int target = (static_cast<int>(lens_.value()) + step + count) % count;
        // Every segment is created with the picker as its parent, so the cast relies on that.
        auto* picker = static_cast<LensPicker*>(parentWidget());
        QAbstractButton* next = picker->segment(Lens(static_cast<Lens::Case>(target)));
        // click() emits clicked and so lensChosen. Because nextCheckState is empty, the segment
        // shows as chosen only once the lens comes back through setLens.
        next->click();
        next->setFocus(Qt::TabFocusReason);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = isChecked() ? Palette::primary() : Palette::secondary();
        const int symbolSide = Fonts::symbolSize(symbolFont());
        // The symbol box spans the full height at the left inset. The label takes what is left of
        // the width, less the right inset.
        QRectF box(segmentSideInset, 0, symbolSide, height());
        Symbols::paint(painter, box, LensPicker::symbol(lens_), symbolSide, color);
        painter.setFont(labelFont());
        painter.setPen(color);
        const QRectF text(box.right() + symbolGap, 0, width() - box.right() - symbolGap - segmentSideInset, height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, LensPicker::label(lens_));
        if (hasFocus()) FocusRing::paint(painter, QRectF(rect()), pillRadius);
    }

private:
    Lens lens_;
    HoverFill* fill_;
};

// Each entry of segments_ is a Segment created in the constructor, and this cast relies on that.
Segment* asSegment(QAbstractButton* button) { return static_cast<Segment*>(button); }

}  // namespace

LensPicker::LensPicker(QWidget* parent) : QWidget(parent), slide_(new QVariantAnimation(this)) {
    AccessibleRole::set(this, QAccessible::Grouping);
    setAccessibleName(tr("How history is shown"));
    for (const Lens::Case value : Lens::allCases) {
        auto* button = new Segment(Lens(value), this);
        segments_[value] = button;
        connect(button, &QAbstractButton::clicked, this, [this, value] { Q_EMIT lensChosen(Lens(value)); });
    }
    // Selection is marked only after every segment exists, so the loop can reach all three.
    for (const Lens::Case value : Lens::allCases) asSegment(segments_[value])->setSelected(value == lens_.value());
    // A damped spring settles almost without overshoot; an ease-out over its response is what
    // the eye sees of it.
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step copies the interpolated rectangle into pill_ and repaints.
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pill_ = value.toRectF();
        update();
    });
    // The fixed size is set from the segments' widths before they are placed. pillTarget reads
    // their geometry, so the pill can be set only after placeSegments.
    setFixedSize(sizeHint());
    placeSegments();
    pill_ = pillTarget(lens_);
}

// A value outside the three cases gives an empty string. symbol() does the same below.
QString LensPicker::label(Lens lens) {
    switch (lens.value()) {
    case Lens::moments: return QStringLiteral("Moments");
    case Lens::timeline: return QStringLiteral("Timeline");
    case Lens::ask: return QStringLiteral("Ask");
    }
    return {};
}

QString LensPicker::symbol(Lens lens) {
    switch (lens.value()) {
    case Lens::moments: return QStringLiteral("photo");
    case Lens::timeline: return QStringLiteral("list.bullet.rectangle");
    case Lens::ask: return QStringLiteral("sparkles");
    }
    return {};
}

void LensPicker::setLens(Lens lens) {
    // An unchanged lens returns early. A click on the already chosen segment still emits
    // lensChosen, and this guard keeps that from restarting the slide or re-marking the segments.
    if (lens == lens_) return;
    lens_ = lens;
    for (const Lens::Case value : Lens::allCases) asSegment(segments_[value])->setSelected(value == lens.value());
    slidePill();
}

QAbstractButton* LensPicker::segment(Lens lens) const { return segments_[lens.value()]; }

// This is the segment's geometry in picker coordinates, so the pill at rest covers the segment
// exactly.
QRectF LensPicker::pillTarget(Lens lens) const { return QRectF(segments_[lens.value()]->geometry()); }

bool LensPicker::isSliding() const { return slide_->state() == QAbstractAnimation::Running; }

QSize LensPicker::sizeHint() const {
    // The width is padding on both sides plus a spacing between each pair of segments. With three
    // segments that is 2·3 + 2·2 = 10 plus their widths, and the height is 24 + 2·3 = 30.
    int width = 2 * padding + spacing * (int(segments_.size()) - 1);
    for (const QAbstractButton* button : segments_) width += button->sizeHint().width();
    return QSize(width, segmentHeight + 2 * padding);
}

void LensPicker::placeSegments() {
    int x = padding;
    for (QAbstractButton* button : segments_) {
        button->move(x, padding);
        x += button->width() + spacing;
    }
}

void LensPicker::slidePill() {
    // Stopping first leaves pill_ at its last animated value, so a new slide starts from where the
    // pill is now.
    slide_->stop();
    const QRectF target = pillTarget(lens_);
    const int duration = Motion::duration(220);
    // The pill jumps straight to its target when Motion::duration gives 0, or when pill_ is empty
    // and there is no place to slide from.
    if (duration == 0 || pill_.isEmpty()) {
        pill_ = target;
        update();
        return;
    }
    slide_->setDuration(duration);
    slide_->setStartValue(pill_);
    slide_->setEndValue(target);
    slide_->start();
}

void LensPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSegments();
    // A running slide keeps its own end value. Only a pill at rest is moved to the segment's new
    // geometry.
    if (!isSliding()) pill_ = pillTarget(lens_);
}

void LensPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF well = QRectF(rect());
    // Paint order: the well fill, then the pill's shadow and raised fill, then the well's edge on
    // top.
    HeaderWell::paintBackground(painter, well, wellRadius);
    paintShadow(painter, pill_, pillRadius, Shadow{QColor(0, 0, 0, 46), 1, QPointF(0, 0.5)});
    painter.fillPath(continuousRoundedRect(pill_, pillRadius), Palette::lifted());
    HeaderWell::paintEdge(painter, well, wellRadius);
}

}  // namespace quillory
