/*
 * Maps the model's recording state to a Face (title, symbol, dot or symbol mark, prominence) and
 * paints that face inside the HeaderButton's content box, in a full or a compact form. refresh
 * runs once at construction and again on every model change. It re-reads the state, the enabled
 * state and the help texts, but invalidates geometry only when the face itself differs. The
 * content width depends on both face_ and compact_, so each setter calls updateGeometry before
 * repainting. A click goes straight to the model's toggleRecording.
 */
#include "app/views/workspace/top_bar/record_button.h"

#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/palette.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"

#include <QPainter>

namespace quillory {
namespace {

constexpr int markGap = 7;
constexpr qreal dotSide = 7;

int symbolSide() { return Fonts::symbolSize(HeaderButton::labelFont()); }

}  // namespace

RecordButton::Face RecordButton::faceOf(const RecordingState& state) {
    // Only the recording state uses the dot and a quiet style. Paused and off share the record
    // symbol and prominence, and differ only in title. An unknown value gives an empty, quiet
    // face.
    switch (state.value()) {
    case RecordingState::recording: return {tr("Pause"), QStringLiteral("pause.fill"), true, false};
    case RecordingState::paused: return {tr("Resume"), QStringLiteral("record.circle"), false, true};
    case RecordingState::off: return {tr("Start recording"), QStringLiteral("record.circle"), false, true};
    }
    return {};
}

RecordButton::RecordButton(AppModel& model, QWidget* parent) : HeaderButton(parent), model_(model) {
    connect(this, &QAbstractButton::clicked, this, [this] { model_.toggleRecording(); });
    connect(&model_, &AppModel::changed, this, &RecordButton::refresh);
    // refresh runs here so the face and width are set before the first layout.
    refresh();
}

void RecordButton::refresh() {
    const RecordingState state = RecordingState::of(model_);
    const Face face = faceOf(state);
    // Comparing faces keeps an ordinary model change from forcing a re-layout. Prominence, the
    // enabled state and the tooltips below are still updated every time.
    if (face != face_) {
        face_ = face;
        setAccessibleName(face.title);
        updateGeometry();
        update();
    }
    setProminent(face.prominent);
    // Where recording cannot start it is not offered, and the button says why to the pointer
    // and to a screen reader; the sidebar says it too.
    const std::optional<QString> why = model_.whyRecordingCannotStart();
    // Demo mode disables the button with an empty description. A reason from the model both
    // disables it and becomes the description.
    setEnabled(!model_.isDemo() && !why);
    setAccessibleDescription(why.value_or(QString()));
    const auto until = state.until();
    // During a timed pause the tooltip names the end time in place of any reason. An empty string
    // clears the tooltip.
    setToolTip(until ? tr("Paused until %1").arg(Formats::time(*until)) : why.value_or(QString()));
}

void RecordButton::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    updateGeometry();
    update();
}

int RecordButton::fullWidth() const {
    // With the dot (7) and a title 35 wide, the full width is 2·sideInset + 7 + 7 + 35 =
    // 2·sideInset + 49.
    const int mark = face_.dotMark ? int(dotSide) : symbolSide();
    return sideInset + mark + markGap + QFontMetrics(labelFont()).horizontalAdvance(face_.title) + sideInset;
}

int RecordButton::compactWidth() const { return sideInset + symbolSide() + sideInset; }

// This is the width of the chosen form between its two side insets.
int RecordButton::contentWidth() const { return (compact_ ? compactWidth() : fullWidth()) - 2 * sideInset; }

void RecordButton::paintContent(QPainter& painter, const QRectF& box, const QColor& color) {
    const int side = symbolSide();
    // The compact form paints only the face's symbol across the whole box.
    if (compact_) {
        Symbols::paint(painter, box, face_.symbol, side, color);
        return;
    }
    qreal x = box.left();
    if (face_.dotMark) {
        // The dot keeps the live colour rather than the label colour, and it is halved in opacity
        // when the button is disabled.
        const QColor dot = isEnabled() ? Palette::live() : Palette::withOpacity(Palette::live(), 0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        painter.drawEllipse(QRectF(x, box.center().y() - dotSide / 2, dotSide, dotSide));
        x += dotSide;
    } else {
        Symbols::paint(painter, QRectF(x, box.top(), side, box.height()), face_.symbol, side, color);
        x += side;
    }
    x += markGap;
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     face_.title);
}

}  // namespace quillory
