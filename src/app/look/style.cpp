/*
 * Repaints and resizes a base style through QProxyStyle overrides: buttons, line edits, check and
 * radio indicators, frames, menu separators, tool tips, sliders, scroll bars and combo boxes are
 * drawn here in Palette colours, and every other element goes to the base. Painting and hit
 * testing agree because drawComplexControl paints the knob and scroll handle at the rectangles
 * subControlRect returns, and pixelMetric and subControlRect share knobSize, which reads the
 * widget's "controlSize" property. polish turns on hover tracking for the controls whose fills
 * change under the pointer.
 */
#include "app/look/style.h"

#include "app/look/accent_fill.h"
#include "app/look/card.h"
#include "app/look/focus_ring.h"
#include "app/look/look.h"
#include "app/look/motion.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOption>

#include <algorithm>

namespace quillory {
namespace {

constexpr qreal controlRadius = 6;
constexpr int controlHeight = 28;
constexpr int trackThickness = 4;

// The knob of a slider: smaller at the small control size.
int knobSize(const QWidget* widget) {
    // 15 for "small", else 18; with no widget (an option drawn on its own) the knob is 18.
    return widget && widget->property("controlSize").toString() == QLatin1String("small") ? 15 : 18;
}

bool enabled(const QStyleOption* option) { return option->state & QStyle::State_Enabled; }
// Hover only counts on enabled controls, so a disabled control never lightens under the pointer.
bool hovered(const QStyleOption* option) { return enabled(option) && (option->state & QStyle::State_MouseOver); }
// State_On is included, so a checked toggle button is filled like a pressed one.
bool pressed(const QStyleOption* option) { return option->state & (QStyle::State_Sunken | QStyle::State_On); }
bool keyboardFocus(const QStyleOption* option) {
    // The ring shows only when focus arrived by keyboard, not after a click.
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

// The accent ring of a focused control, drawn just inside its rectangle.
void focusRing(QPainter* painter, const QRectF& rect, qreal radius) { FocusRing::paint(*painter, rect, radius); }

QColor buttonFill(const QStyleOption* option, bool prominent, bool flat) {
    if (prominent) {
        QColor fill = Palette::accentFill();
        if (!enabled(option)) return Palette::withOpacity(fill, 0.45);
        if (pressed(option)) return fill.darker(118);
        if (hovered(option)) return fill.lighter(108);
        return fill;
    }
    qreal opacity = flat ? 0 : 0.07;
    if (!enabled(option)) opacity = flat ? 0 : 0.04;
    else if (pressed(option)) opacity = 0.16;
    else if (hovered(option)) opacity = 0.11;
    return Palette::withOpacity(Palette::primary(), opacity);
}

void buttonPanel(QPainter* painter, const QStyleOption* option, bool prominent, bool flat) {
    const QRectF rect = QRectF(option->rect);
    // save and restore keep antialiasing local; the focus ring is painted after restore, on top of
    // the fill.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(continuousRoundedRect(rect, controlRadius), buttonFill(option, prominent, flat));
    painter->restore();
    if (keyboardFocus(option)) focusRing(painter, rect, controlRadius);
}

bool isProminent(const QStyleOption* option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // Only the default-button feature makes a button prominent.
    return button && (button->features & QStyleOptionButton::DefaultButton);
}

bool isFlat(const QStyleOption* option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    return button && (button->features & QStyleOptionButton::Flat);
}

// A small downward chevron, for combo boxes.
void chevronDown(QPainter* painter, const QPointF& centre, const QColor& color) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // Three points give a chevron 7 wide and 3.5 tall, centred on `centre`.
    path.moveTo(centre + QPointF(-3.5, -1.75));
    path.lineTo(centre + QPointF(0, 1.75));
    path.lineTo(centre + QPointF(3.5, -1.75));
    painter->drawPath(path);
    painter->restore();
}

// Where a slider's knob or a scroll bar's handle starts along `length`.
int handleOffset(const QStyleOptionSlider* slider, int room) {
    // Room is clamped at zero so a control narrower than its knob puts the knob at offset 0; e.g.
    // range 0 to 100, position 50, room 182 gives 91.
    return QStyle::sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition, std::max(0, room),
                                           slider->upsideDown);
}

}  // namespace

Style::Style(QStyle* base) : QProxyStyle(base) {}

void Style::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QSlider*>(widget) || qobject_cast<QScrollBar*>(widget)) {
        // Without WA_Hover Qt neither repaints on enter and leave nor sets State_MouseOver, so the
        // hover shades would never show.
        widget->setAttribute(Qt::WA_Hover);
    }
}

void Style::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const {
    switch (element) {
    case PE_PanelButtonCommand:
        buttonPanel(painter, option, isProminent(option), isFlat(option));
        return;
    case PE_PanelButtonTool:
        // Tool buttons are never prominent; they are flat unless the option marks them raised or
        // they are pressed.
        buttonPanel(painter, option, false, !(option->state & State_Raised) && !pressed(option));
        return;
    case PE_FrameButtonTool:
    // These frames draw nothing; the panels above carry the whole look.
    case PE_FrameLineEdit:
        return;
    case PE_PanelLineEdit: {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // A line edit without a frame (inside an editable combo box) paints nothing.
        if (frame && frame->lineWidth <= 0) return;
        const QRectF rect = QRectF(option->rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(continuousRoundedRect(rect, controlRadius),
                          Palette::withOpacity(Palette::primary(), enabled(option) ? 0.06 : 0.03));
        painter->restore();
        // Unlike buttons, a field shows its ring on any focus, mouse or keyboard.
        if (option->state & State_HasFocus) focusRing(painter, rect, controlRadius);
        return;
    }
    case PE_Frame:
        painter->save();
        painter->setPen(Palette::edge());
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset puts a one-pixel pen on whole pixels.
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
        const bool radio = element == PE_IndicatorRadioButton;
        // A partly checked box (NoChange) is filled too and gets a dash instead of a check.
        const bool on = option->state & (State_On | State_NoChange);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = radio ? box.width() / 2 : 4;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!enabled(option)) painter->setOpacity(0.45);
        if (on) {
            painter->setPen(Qt::NoPen);
            // Darker only while actually sunken, not merely on.
            painter->setBrush(pressed(option) && (option->state & State_Sunken) ? Palette::accent().darker(115) : Palette::accent());
            painter->drawRoundedRect(box, radius, radius);
            painter->setPen(QPen(Palette::onAccent(), 1.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Palette::onAccent());
            const QPointF c = box.center();
            // u is a sixteenth of the box, so the marks scale with the indicator; at 16 pixels the
            // box is 15 wide and u is about 0.94.
            const qreal u = box.width() / 16;
            if (radio) {
                painter->setPen(Qt::NoPen);
                painter->drawEllipse(c, 3 * u, 3 * u);
            } else if (option->state & State_NoChange) {
                painter->drawLine(c + QPointF(-4 * u, 0), c + QPointF(4 * u, 0));
            } else {
                painter->setBrush(Qt::NoBrush);
                QPainterPath check;
                check.moveTo(c + QPointF(-4 * u, 0.25 * u));
                check.lineTo(c + QPointF(-1.25 * u, 3 * u));
                check.lineTo(c + QPointF(4 * u, -3 * u));
                painter->drawPath(check);
            }
        } else {
            // An unchecked box is outlined on the Base colour; hover raises the outline opacity
            // from 0.3 to 0.45.
            painter->setPen(QPen(Palette::withOpacity(Palette::primary(), hovered(option) ? 0.45 : 0.3), 1));
            painter->setBrush(option->palette.color(QPalette::Base));
            painter->drawRoundedRect(box, radius, radius);
        }
        painter->restore();
        return;
    }
    case PE_PanelTipLabel:
        painter->fillRect(option->rect, option->palette.color(QPalette::ToolTipBase));
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void Style::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                        const QWidget* widget) const {
    if (element == CE_PushButtonBevel) {
        buttonPanel(painter, option, isProminent(option), isFlat(option));
        return;
    }
    if (element == CE_MenuItem) {
        // Fusion draws separators in a fixed dark shade that vanishes on a dark menu.
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Only separators without text are redrawn; a titled separator is left to the base style.
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator && item->text.isEmpty()) {
            const int margin = 5;
            const int y = item->rect.center().y();
            painter->fillRect(QRect(item->rect.left() + margin, y, item->rect.width() - 2 * margin, 1),
                              Palette::separator());
            return;
        }
    }
    if (element == CE_PushButtonLabel && isProminent(option)) {
        // isProminent already found a button option, so this cast is not null.
        QStyleOptionButton copy = *qstyleoption_cast<const QStyleOptionButton*>(option);
        copy.palette.setColor(QPalette::ButtonText, Palette::onAccent());
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void Style::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                               const QWidget* widget) const {
    switch (control) {
    case CC_Slider: {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!slider) break;
        const bool horizontal = slider->orientation == Qt::Horizontal;
        // The knob comes from subControlRect so the drawn knob is where clicks land.
        const QRectF knob = QRectF(subControlRect(CC_Slider, slider, SC_SliderHandle, widget));
        const qreal side = knob.width();
        const QRectF area = QRectF(slider->rect);
        // The track starts and ends half a knob in, so the knob's centre meets each end at the
        // extremes: a 200-wide slider with an 18 knob gets a track from x + 9, 182 long.
        QRectF track = horizontal ? QRectF(area.left() + side / 2, area.center().y() - trackThickness / 2.0,
                                           area.width() - side, trackThickness)
                                  : QRectF(area.center().x() - trackThickness / 2.0, area.top() + side / 2,
                                           trackThickness, area.height() - side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Palette::withOpacity(Palette::primary(), 0.14));
        painter->drawRoundedRect(track, trackThickness / 2.0, trackThickness / 2.0);
        // The part up to the knob in the accent colour.
        QRectF filled = track;
        // The filled part runs from the minimum end to the knob's centre; upsideDown moves the
        // minimum end.
        if (horizontal) {
            if (slider->upsideDown) filled.setLeft(knob.center().x());
            else filled.setRight(knob.center().x());
        } else if (slider->upsideDown) {
            filled.setBottom(knob.center().y());
        } else {
            filled.setTop(knob.center().y());
        }
        painter->setBrush(enabled(option) ? Palette::accent() : Palette::withOpacity(Palette::primary(), 0.25));
        painter->drawRoundedRect(filled, trackThickness / 2.0, trackThickness / 2.0);

        const QRectF face = knob.adjusted(1, 1, -1, -1);
        // The face is inset a pixel inside the knob rectangle, leaving the focus ring room around
        // it.
        paintShadow(*painter, face, face.width() / 2, Shadow{QColor(0, 0, 0, 70), 2, QPointF(0, 0.5)});
        // The knob is near white on dark and white on light, darkened slightly while dragged.
        QColor fill = Look::isDark() ? QColor(0xf2, 0xf2, 0xf3) : QColor(0xff, 0xff, 0xff);
        if (slider->state & State_Sunken) fill = fill.darker(106);
        if (!enabled(option)) fill = Palette::withOpacity(fill, 0.6);
        painter->setBrush(fill);
        painter->setPen(QPen(QColor(0, 0, 0, 40), 0.5));
        painter->drawEllipse(face);
        painter->restore();
        if (keyboardFocus(option)) FocusRing::paintEllipse(*painter, knob);
        return;
    }
    case CC_ScrollBar: {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // With no range there is nothing to scroll, so nothing is drawn at all.
        if (!bar || bar->minimum == bar->maximum) return;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        QRectF handle = QRectF(subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget));
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
        // The handle is 5 thick, 7 while hovered or dragged, and hugs the bottom or right edge
        // with a 2-pixel margin and a 2-pixel gap at each end.
        const qreal across = active || (bar->state & State_Sunken) ? 7 : 5;
        handle = horizontal ? QRectF(handle.left() + 2, handle.bottom() - 2 - across, handle.width() - 4, across)
                            : QRectF(handle.right() - 2 - across, handle.top() + 2, across, handle.height() - 4);
        qreal opacity = 0.28;
        if (bar->state & State_Sunken) opacity = 0.5;
        else if (bar->state & State_MouseOver) opacity = 0.4;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Palette::withOpacity(Palette::primary(), opacity));
        painter->drawRoundedRect(handle, across / 2, across / 2);
        painter->restore();
        return;
    }
    case CC_ComboBox: {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (!combo) break;
        if (combo->editable) {
            QStyleOptionFrame field;
            // Only the base QStyleOption part is copied; lineWidth 1 keeps PE_PanelLineEdit from
            // its frameless early return.
            field.QStyleOption::operator=(*option);
            field.lineWidth = 1;
            drawPrimitive(PE_PanelLineEdit, &field, painter, widget);
        } else {
            // A non-editable combo box is drawn as a plain button, flat when it has no frame.
            buttonPanel(painter, option, false, !combo->frame);
        }
        const QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
        chevronDown(painter, QRectF(arrow).center(), enabled(option) ? Palette::secondary() : Palette::tertiary());
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect Style::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                            const QWidget* widget) const {
    switch (control) {
    case CC_Slider: {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!slider) break;
        const QRect area = slider->rect;
        const int side = knobSize(widget);
        // The groove is the whole rectangle; only the handle is placed.
        if (subControl == SC_SliderGroove) return area;
        if (subControl == SC_SliderHandle) {
            if (slider->orientation == Qt::Horizontal) {
                // An area 200 wide with an 18 knob leaves 182 pixels along which the knob's left
                // edge moves.
                const int x = area.x() + handleOffset(slider, area.width() - side);
                return QRect(x, area.center().y() - side / 2 + 1, side, side);
            }
            const int y = area.y() + handleOffset(slider, area.height() - side);
            return QRect(area.center().x() - side / 2 + 1, y, side, side);
        }
        break;
    }
    case CC_ScrollBar: {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar) break;
        const QRect area = bar->rect;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const int length = horizontal ? area.width() : area.height();
        // 64-bit arithmetic keeps a range such as INT_MIN to INT_MAX, and pageStep times length,
        // from overflowing.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        int handleLength = length;
        if (range > 0) {
            // The handle's share is page / (range + page): a 300 bar with range 900 and page 100
            // gets 30, raised to the 32 minimum. The lower bound is min(length, 32) so a bar
            // shorter than 32 keeps lower ≤ upper.
            handleLength = static_cast<int>(qint64(bar->pageStep) * length / (range + bar->pageStep));
            handleLength = std::clamp(handleLength, std::min(length, pixelMetric(PM_ScrollBarSliderMin, bar, widget)), length);
        }
        const int start = handleOffset(bar, length - handleLength);
        auto along = [&](int from, int size) {
            return horizontal ? QRect(area.x() + from, area.y(), size, area.height())
                              : QRect(area.x(), area.y() + from, area.width(), size);
        };
        switch (subControl) {
        case SC_ScrollBarGroove: return area;
        // visualRect mirrors each rectangle for right-to-left layouts.
        case SC_ScrollBarSlider: return visualRect(bar->direction, area, along(start, handleLength));
        // The sub page is the space before the handle and the add page the space after it.
        case SC_ScrollBarSubPage: return visualRect(bar->direction, area, along(0, start));
        case SC_ScrollBarAddPage:
            return visualRect(bar->direction, area, along(start + handleLength, length - start - handleLength));
        default: return QRect();
        }
    }
    case CC_ComboBox: {
        const QRect area = option->rect;
        // A 24-pixel arrow column at the trailing end; the edit field below leaves 28 there for
        // it.
        if (subControl == SC_ComboBoxArrow) return visualRect(option->direction, area, QRect(area.right() - 25, area.y(), 24, area.height()));
        if (subControl == SC_ComboBoxEditField) {
            // The field starts 10 in, matching the 10 + 28 that CT_ComboBox adds to the contents
            // width.
            return visualRect(option->direction, area, QRect(area.x() + 10, area.y() + 1, area.width() - 10 - 28, area.height() - 2));
        }
        if (subControl == SC_ComboBoxFrame) return area;
        break;
    }
    default:
        break;
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QRect Style::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    const QRect rect = QProxyStyle::subElementRect(element, option, widget);
    // Text in a filled field keeps clear of the rounded ends.
    if (element == SE_LineEditContents) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // Six pixels each side only for framed fields; a frameless one inside a combo box keeps
        // the base rectangle.
        if (frame && frame->lineWidth > 0) return rect.adjusted(6, 0, -6, 0);
    }
    return rect;
}

int Style::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    // Scroll bars are 12 thick, handles at least 32 long.
    case PM_ScrollBarExtent: return 12;
    case PM_ScrollBarSliderMin: return 32;
    case PM_SliderThickness:
    // Two pixels of room round the knob each side: 22 normally, 19 for a small slider.
    case PM_SliderControlThickness: return knobSize(widget) + 4;
    case PM_SliderLength: return knobSize(widget);
    case PM_ToolTipLabelFrameWidth: return 6;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: return 16;
    case PM_ButtonShiftHorizontal:
    // Contents stay put when a button is pressed.
    case PM_ButtonShiftVertical: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize Style::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                              const QWidget* widget) const {
    switch (type) {
    // 28 horizontal and 10 vertical padding, with at least 72 by 28.
    case CT_PushButton: return QSize(std::max(size.width() + 28, 72), std::max(size.height() + 10, controlHeight));
    case CT_LineEdit: return QSize(size.width() + 16, std::max(size.height() + 10, controlHeight));
    // The contents width is the widest item's bounding box; the label is drawn a pixel in
    // from each side of the edit field and by advance widths, which run a little wider.
    case CT_ComboBox: return QSize(size.width() + 10 + 28 + 6, std::max(size.height() + 8, controlHeight));
    default: return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
}

int Style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                     QStyleHintReturn* returnData) const {
    switch (hint) {
    // Zero turns off icons on dialog buttons, etched disabled text and shortcut underlines.
    case SH_DialogButtonBox_ButtonsHaveIcons:
    case SH_EtchDisabledText:
    case SH_UnderlineShortcut: return 0;
    case SH_Widget_Animation_Duration:
        // When motion is reduced every animation lasts zero, so widgets jump straight to their end
        // state.
        return Motion::reduced() ? 0 : QProxyStyle::styleHint(hint, option, widget, returnData);
    default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

}  // namespace quillory
