/*
 * Draws the day strip's band (icon row with the time badge, the track of marks and the selection
 * line, the hour labels) and turns drags, Shift-drags, pinches, Ctrl-wheel turns and arrow keys
 * into changes of DayStripState and of the model's selection. Every paint and every gesture builds
 * a fresh DayStripFrame from the model through dayStripInput, so nothing drawn is kept between
 * events. Gestures go through scrubTo, panBy and pinchTo, which change the state and emit
 * stateChanged. A pan or pinch has to be closed with panEnded or pinchEnded so that the next one
 * takes a new anchor. An accessibility factory, installed once per process, shows the band as a
 * slider over the chronological list.
 */
#include "app/views/daystrip/day_strip_band.h"

#include "app/look/accent_fill.h"
#include "app/look/app_icon.h"
#include "app/look/card.h"
#include "app/look/focus_ring.h"
#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/tabular_digits.h"
#include "app/model/app_model.h"
#include "app/views/daystrip/day_strip_geometry.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace quillory {

namespace G = DayStripGeometry;

namespace {

// The rows that hold text (the selected time's badge, the hours) grow with it; the track and
// the icons keep their sizes.
double iconRowHeight() { return Fonts::scaled(G::iconRowHeight); }
double hourRowHeight() { return Fonts::scaled(G::hourRowHeight); }
double trackTop() { return iconRowHeight() + G::rowSpacing; }
double hourRowTop() { return trackTop() + G::trackHeight + G::rowSpacing; }
// The cast truncates toward zero; when Fonts::scaled leaves the sizes as they are, 14 + 5 + 30 + 5
// + 12 gives 66.
int bandHeight() { return static_cast<int>(hourRowTop() + hourRowHeight()); }

// One wheel notch under Ctrl zooms by the square root of two: two notches match a zoom button.
constexpr double notchMagnification = 1.4142135623730951;
// A touchpad pinch counts once it changed the size by a hundredth.
constexpr double pinchThreshold = 0.01;
// A Shift-drag pans once the pointer moved this far.
constexpr double panThreshold = 2;

// The track as assistive technologies see it: "Time of day", valued by the selected time (its
// number is the selected screenshot's place from the day's first) and adjusted one
// screenshot at a time.
class DayStripBandAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // The Slider role, together with the value interface below, lets screen readers treat the
    // track as an adjustable control.
    explicit DayStripBandAccessible(DayStripBand* band) : QAccessibleWidget(band, QAccessible::Slider) {}

    // Only the value interface is answered here. Every other type, the action interface among
    // them, goes to QAccessibleWidget's own cast, which reaches actionNames and doAction below.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Counts back from the end of memories(): with 10 memories, a position of 0 reads 9. With no
    // selection, or a selected id missing from positions(), the value is 0.
    QVariant currentValue() const override {
        const AppModel& model = band()->model();
        const auto& id = model.selectedID();
        const auto found = id ? model.positions().find(*id) : model.positions().end();
        if (found == model.positions().end()) return 0;
        return static_cast<int>(model.memories().size()) - 1 - found->second;
    }
    // Out-of-range values are clamped onto the list: with 5 entries, 9 selects index 4 and -2
    // selects index 0. A value that does not convert to an int reads as 0, and an empty list
    // changes nothing.
    void setCurrentValue(const QVariant& value) override {
        AppModel& model = band()->model();
        const auto& listed = model.chronological();
        if (listed.empty()) return;
        const auto place = std::clamp<qsizetype>(value.toInt(), 0, static_cast<qsizetype>(listed.size()) - 1);
        model.setSelectedID(listed[static_cast<std::size_t>(place)].id);
    }
    // Held at 0 so that an empty list does not report a maximum of -1 below the minimum.
    QVariant maximumValue() const override {
        return std::max(0, static_cast<int>(band()->model().chronological().size()) - 1);
    }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            return DayStripBand::tr("Time of day");
        case QAccessible::Value:
            return band()->timeValue();
        case QAccessible::Help:
            return band()->trackHelp();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    // The icons, marks and labels are one element.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }

    // The same single steps as the arrow keys; any other action name does nothing.
    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::increaseAction()) band()->model().step(1);
        else if (action == QAccessibleActionInterface::decreaseAction()) band()->model().step(-1);
    }

    // No shortcuts are reported for the actions, though the arrow keys do the same when the band
    // has focus.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the factory builds this interface only for objects whose class name
    // is DayStripBand.
    DayStripBand* band() const { return static_cast<DayStripBand*>(widget()); }
};

// The exact class-name comparison means subclasses, which carry their own names, fall through.
// Returning nullptr lets Qt try its other factories and its default interface.
QAccessibleInterface* accessibleBand(const QString& className, QObject* object) {
    if (className == QLatin1String(DayStripBand::staticMetaObject.className()) && object->isWidgetType()) {
        return new DayStripBandAccessible(static_cast<DayStripBand*>(object));
    }
    return nullptr;
}

}  // namespace

// The span points into the model's list, so an input, and any frame built from it, is only good
// while that list is unchanged.
DayStripInput dayStripInput(const AppModel& model) {
    return DayStripInput{model.chronological(), model.selected(), model.selectedID(), model.day(),
                         model.services().clock->now()};
}

DayStripBand::DayStripBand(AppModel& model, DayStripState& state, QWidget* parent)
    : QWidget(parent), model_(model), state_(state) {
    // A function-local static runs the lambda once per process, so several bands still install the
    // factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleBand);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(bandHeight());
    // Reached with Tab; a click or drag on the track leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // Screen readers hear the new time whenever the selection moves, however it moved. The text is
    // only built while an accessibility client is active.
    connect(&model_, &AppModel::selectedIDChanged, this, [this] {
        if (!QAccessible::isActive()) return;
        QAccessibleValueChangeEvent changed(this, timeValue());
        QAccessible::updateAccessibility(&changed);
    });
}

// A default Calendar is made on every call, so the day boundaries follow whatever that calendar
// reads each time.
DayStripFrame DayStripBand::frame() const { return state_.frame(dayStripInput(model_), Calendar()); }

QRectF DayStripBand::trackRect() const { return QRectF(0, trackTop(), width(), G::trackHeight); }

QString DayStripBand::trackHelp() const {
    // Only a scale above 1 leaves room to pan, so only then does the tooltip name the Shift-drag.
    if (state_.scale > 1) return tr("Drag to move through the day · shift-drag to pan · pinch to zoom");
    return tr("Drag to move through the day · pinch to zoom in");
}

QString DayStripBand::timeValue() const {
    const auto selected = model_.selected();
    if (!selected) return tr("Empty");
    return Formats::timeWithSeconds(selected->timestamp);
}

QSize DayStripBand::sizeHint() const { return QSize(480, bandHeight()); }

QSize DayStripBand::minimumSizeHint() const { return QSize(0, bandHeight()); }

// The mark width is worked out once and shared, so each icon centres over its mark. Paint order is
// track, icons, hours, then the focus ring on top.
void DayStripBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const DayStripFrame frame = this->frame();
    // For example, 600 wide with a 60-second interval over a 7200-second window gives 5 points per
    // mark.
    const double markWidth = G::markWidth(width(), model_.interval(), frame.zoomed.window.duration);
    paintTrack(painter, frame, markWidth);
    paintIcons(painter, frame, markWidth);
    paintHours(painter, frame);
    if (hasFocus()) FocusRing::paint(painter, QRectF(rect()), 6);
}

// Left and right step through the screenshots, as the accessibility actions do.
void DayStripBand::keyPressEvent(QKeyEvent* event) {
    // Down and Up behave as Left and Right. Other keys go to QWidget, so shortcuts and Tab still
    // travel on.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: model_.step(-1); return;
    case Qt::Key_Right:
    case Qt::Key_Up: model_.step(1); return;
    default: QWidget::keyPressEvent(event);
    }
}

// A repaint draws the focus ring that paintEvent adds only while the band has focus.
void DayStripBand::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

// A repaint removes the focus ring.
void DayStripBand::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// The badge's place is settled before any icon is drawn, so icons it would cover are skipped. The
// badge itself is painted last, over the row.
void DayStripBand::paintIcons(QPainter& painter, const DayStripFrame& frame, double markWidth) const {
    const double w = width();
    const auto selected = model_.selected();
    std::optional<QString> timeText;
    if (selected) timeText = Formats::time(selected->timestamp);
    // The half-width of 5 with no selection is never used for hiding icons, because underBadge is
    // only asked when something is selected.
    const double halfWidth = G::badgeHalfWidth(timeText);
    // For example, 400 wide, fraction 0.5 and half-width 21 give min(201, 379), then max(201, 21),
    // so 201.
    const double badgeCentre = selected ? G::badgeCentre(w, frame.zoomed.fraction(selected->timestamp), halfWidth) : 0;

    std::vector<DayTimeline::Moment> moments;
    moments.reserve(frame.visible.size());
    for (const Memory& memory : frame.visible) moments.push_back({memory.timestamp, memory.bundleID});
    // Icons of one application return after at least four capture intervals or 900 seconds,
    // whichever is longer: a 300-second interval gives 1200.
    const double gap = std::max(4 * model_.interval(), G::iconGap);
    for (const DayTimeline::IconSlot& slot : frame.zoomed.iconSlots(moments, w, G::iconSize, G::iconSpacing, gap)) {
        const double centre = G::iconCentre(slot.x, markWidth, w);
        if (selected && G::underBadge(centre, badgeCentre, halfWidth)) continue;
        const auto name = frame.names.find(slot.app);
        // Falls back to the bundle identifier when the day never gave that application a name.
        const std::string& appName = name != frame.names.end() ? name->second : slot.app;
        // Centred vertically in the icon row; the row grows with the font, while the 14-point icon
        // keeps its size.
        const QRectF box(centre - G::iconSize / 2, (iconRowHeight() - G::iconSize) / 2, G::iconSize, G::iconSize);
        AppIcons::paint(painter, box, QString::fromStdString(slot.app), QString::fromStdString(appName));
    }

    if (!timeText) return;
    const QFont font = Fonts::system(10, QFont::DemiBold);
    painter.setFont(font);
    const double textWidth = TabularDigits::width(font, *timeText);
    // The badge is padded 5 on each side and spans the full icon row. A corner radius of half its
    // height makes it a pill.
    const QRectF badge(badgeCentre - textWidth / 2 - 5, 0, textWidth + 10, iconRowHeight());
    painter.fillPath(continuousRoundedRect(badge, badge.height() / 2), Palette::accentFill());
    painter.setPen(Palette::onAccent());
    TabularDigits::draw(painter, badge, Qt::AlignCenter, *timeText);
}

void DayStripBand::paintTrack(QPainter& painter, const DayStripFrame& frame, double markWidth) const {
    const QRectF track = trackRect();
    const double w = track.width();
    painter.fillPath(continuousRoundedRect(track, 4), Palette::raised());

    // Colours by application name, each looked up once per drawing.
    std::unordered_map<std::string, QRgb> colors;
    std::vector<G::MarkSource> sources;
    sources.reserve(frame.visible.size());
    for (const Memory& memory : frame.visible) {
        // Each application name is looked up once and its colour reused for all of its marks in
        // this drawing.
        auto found = colors.find(memory.appName);
        if (found == colors.end()) {
            found = colors.emplace(memory.appName, Palette::app(QString::fromStdString(memory.appName)).rgba()).first;
        }
        sources.push_back({memory.timestamp, found->second});
    }
    // With a 30-point track and an inset of 4 on each side, marks are 22 high.
    const double markHeight = track.height() - 2 * G::markInset;
    for (const G::Mark& mark : G::marks(sources, frame.zoomed, w, markWidth)) {
        const QRectF rect(mark.x, track.top() + G::markInset, markWidth, markHeight);
        painter.fillPath(continuousRoundedRect(rect, 1), Palette::withOpacity(QColor::fromRgba(mark.color), 0.85));
    }

    const auto selected = model_.selected();
    if (!selected) return;
    // The selection line is drawn after the marks so it always sits on top of them, held inside
    // the track by selectionLineX.
    const QRectF line(G::selectionLineX(w, frame.zoomed.fraction(selected->timestamp)), track.top(),
                      G::selectionLineWidth, track.height());
    // The shadow goes down first and the background-coloured fill over it, so the line reads as a
    // cut through the marks.
    paintShadow(painter, line, 0, Shadow{QColor(0, 0, 0, 128), 1, QPointF()});
    painter.fillRect(line, Palette::background());
}

void DayStripBand::paintHours(QPainter& painter, const DayStripFrame& frame) const {
    const double w = width();
    const Calendar calendar;
    // Read on every paint, so a change of the clock setting shows on the next redraw.
    const bool hours24 = Formats::uses24HourClock();
    const QFont font = Fonts::system(9);
    painter.setFont(font);
    painter.setPen(Palette::secondary());
    for (const double tick : frame.zoomed.hourTicks(w, G::hourSpacing, calendar)) {
        const QString text = G::hourLabel(tick, frame.day, calendar, hours24);
        // Each label is centred on its tick but held 14 points inside either end, so edge labels
        // are not clipped.
        const double x = G::hourLabelX(w, frame.zoomed.fraction(tick));
        const double textWidth = TabularDigits::width(font, text);
        TabularDigits::draw(painter, QRectF(x - textWidth / 2, hourRowTop(), textWidth, hourRowHeight()),
                            Qt::AlignCenter, text);
    }
}

// Only a left press inside the track starts a gesture. Other presses go to QWidget, which leaves
// them for the parent.
void DayStripBand::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !trackRect().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The press position is the origin every later pan translation is measured from.
    dragFrom_ = event->position().x();
    panning_ = false;
    if (event->modifiers() & Qt::ShiftModifier) {
        drag_ = Drag::pan;
    } else {
        drag_ = Drag::scrub;
        // A scrub takes effect on the press itself, so a plain click on the track selects.
        scrubTo(dragFrom_);
    }
}

void DayStripBand::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    // With drag_ at none, as after a release or a press outside the track, movement does nothing.
    if (drag_ == Drag::scrub) {
        scrubTo(x);
    } else if (drag_ == Drag::pan) {
        // The pan waits until the pointer has moved 2 points, so a Shift-click alone pins nothing.
        // The translation is the whole distance since the press, which is what DayStripState::pan
        // expects.
        if (!panning_ && std::abs(x - dragFrom_) < panThreshold) return;
        panning_ = true;
        panBy(x - dragFrom_);
    }
}

void DayStripBand::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button leaves a left-button drag running.
    if (event->button() != Qt::LeftButton) return;
    // panEnded clears the anchor only if a pan actually began. Without it, the next pan would
    // start from the old anchor.
    if (drag_ == Drag::pan && panning_) state_.panEnded();
    drag_ = Drag::none;
    panning_ = false;
}

void DayStripBand::wheelEvent(QWheelEvent* event) {
    // Without Ctrl the wheel event is ignored, so it goes on to the parent to scroll.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // Qt reports 120 units per notch. One notch up gives 1.414, two give 2, one down gives 0.707.
    // A half notch from a fine wheel gives the fourth root of 2.
    const double notches = event->angleDelta().y() / 120.0;
    // A purely horizontal scroll has no vertical delta, so it zooms nothing.
    if (notches == 0) return;
    // Each turn of the wheel is a pinch of its own.
    pinchTo(std::pow(notchMagnification, notches));
    // Ending at once makes the next notch scale from the new zoom rather than from the zoom before
    // this one.
    pinchEnded();
}

bool DayStripBand::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::NativeGesture:
        nativeGesture(static_cast<QNativeGestureEvent*>(event));
        return true;
    // A tooltip shows only over the track; elsewhere any open tooltip is hidden, and the event
    // counts as handled either way.
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        if (trackRect().contains(help->pos())) QToolTip::showText(help->globalPos(), trackHelp(), this);
        else QToolTip::hideText();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void DayStripBand::nativeGesture(QNativeGestureEvent* event) {
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        // Each gesture starts from a magnification of 1 and counts as a pinch only once it passes
        // the threshold.
        magnification_ = 1;
        pinching_ = false;
        break;
    case Qt::ZoomNativeGesture:
        // The value is the change since the last event.
        magnification_ *= 1 + event->value();
        if (!pinching_ && std::abs(magnification_ - 1) < pinchThreshold) break;
        pinching_ = true;
        pinchTo(magnification_);
        break;
    case Qt::EndNativeGesture:
        // A gesture that never passed the threshold changed nothing, so nothing is ended.
        if (pinching_) pinchEnded();
        magnification_ = 1;
        pinching_ = false;
        break;
    default:
        break;
    }
}

// The scrub pins the span at the pointer's time even when no memory is visible. The selection then
// moves only when a visible memory was found.
void DayStripBand::scrubTo(double x) {
    const DayStripFrame frame = this->frame();
    // A band without width could not map x to a time.
    if (!(width() > 0)) return;
    const auto chosen = state_.scrub(frame, x, width());
    Q_EMIT stateChanged();
    // After the pin: the strip's selection handler sees the scrubbed span.
    if (chosen) model_.setSelectedID(chosen);
}

void DayStripBand::panBy(double translation) {
    if (!(width() > 0)) return;
    state_.pan(frame(), translation, width());
    Q_EMIT stateChanged();
}

// The magnification is relative to the zoom the pinch began at, which DayStripState keeps until
// pinchEnded.
void DayStripBand::pinchTo(double magnification) {
    state_.pinch(frame(), magnification);
    Q_EMIT stateChanged();
}

void DayStripBand::pinchEnded() { state_.pinchEnded(); }

}  // namespace quillory
