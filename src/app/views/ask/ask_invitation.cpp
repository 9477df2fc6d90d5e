/*
 * Builds the pane shown before any question: a heading with a wrapped sentence, one ExampleButton
 * per string from examples(), and an InfoNote at the bottom that starts hidden. Each button paints
 * itself as a rounded panel holding an arrow symbol and its question, shortened to fit. Clicking a
 * button emits exampleChosen with that button's question. setReadiness shows the note with a
 * sentence, or hides it when given none.
 */
#include "app/views/ask/ask_invitation.h"

#include "app/look/fonts.h"
#include "app/look/hover_fill.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"
#include "app/views/ask/info_note.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quillory {
namespace {

constexpr qreal exampleRadius = 8;
constexpr int exampleHorizontal = 13;
constexpr int exampleVertical = 10;
constexpr int exampleSpacing = 9;
const QString arrowSymbol = QStringLiteral("arrow.turn.down.right");

// The arrow is a square whose side follows the caption style's symbol size, so sizeHint,
// minimumSizeHint and paintEvent all measure it the same way.
int arrowSide() { return Fonts::symbolSize(Fonts::style(Fonts::TextStyle::caption)); }

}  // namespace

ExampleButton::ExampleButton(const QString& question, QWidget* parent) : QAbstractButton(parent) {
    setText(question);
    setFont(Fonts::system(13));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hoverFill(this, exampleRadius);
}

QSize ExampleButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The content height is the taller of one text line and the arrow; the vertical padding is
    // then added above and below.
    const qreal content = std::max<qreal>(metrics.height(), arrowSide());
    // For example, with an arrow side of 16 and a question 200 wide, the width is 13*2 + 16 + 9 +
    // 200 = 251, rounded up.
    const qreal width = exampleHorizontal * 2 + arrowSide() + exampleSpacing + metrics.horizontalAdvance(text());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(content)) + exampleVertical * 2);
}

QSize ExampleButton::minimumSizeHint() const {
    // This leaves 40 pixels for text after the padding, arrow and gap; paintEvent elides the
    // question to whatever width is left.
    return QSize(exampleHorizontal * 2 + arrowSide() + exampleSpacing + 40, sizeHint().height());
}

void ExampleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    painter.fillPath(continuousRoundedRect(shape, exampleRadius), Palette::panel());
    // keyboardFocus_ is set only for Tab or Backtab focus, so a mouse click focuses the button
    // without drawing the ring.
    if (keyboardFocus_ && hasFocus()) {
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.8), 2));
        // The path is inset by one pixel and its radius reduced by one, so the 2-pixel pen stays
        // inside the widget and follows the panel's curve.
        painter.drawPath(continuousRoundedRect(shape.adjusted(1, 1, -1, -1), exampleRadius - 1));
    }
    const QRectF face = shape.adjusted(exampleHorizontal, exampleVertical, -exampleHorizontal, -exampleVertical);
    const int side = arrowSide();
    // The arrow sits at the left of the padded face and is centred vertically on it.
    const QRectF arrow(face.left(), face.center().y() - side / 2.0, side, side);
    Symbols::paint(painter, arrow, arrowSymbol, side, Palette::accent());
    const QRectF words = face.adjusted(side + exampleSpacing, 0, 0, 0);
    painter.setFont(font());
    painter.setPen(Palette::primary());
    // The question is shortened with a trailing ellipsis to the width left after the arrow and
    // gap.
    const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, words.width());
    painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void ExampleButton::focusInEvent(QFocusEvent* event) {
    // The reason is recorded before the base handler runs, so the repaint that focus triggers
    // already knows whether to draw the ring.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

bool ExampleButton::hitButton(const QPoint& position) const {
    // Only points inside the rounded shape press the button; the clipped corners do not.
    return continuousRoundedRect(QRectF(rect()), exampleRadius).contains(QPointF(position));
}

AskInvitation::AskInvitation(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(7);
    heading->addWidget(new Label(tr("Ask about what you have seen"), 20, QFont::DemiBold, Palette::primary, this));
    auto* detail = new Label(tr("Quillory finds the screenshots that answer, and shows you each one. Your history is read "
                                "on your computer and nothing is sent anywhere."),
                             13, QFont::Normal, Palette::secondary, this);
    detail->setWrapping(true);
    heading->addWidget(detail);
    column->addLayout(heading);

    auto* list = new QVBoxLayout;
    list->setSpacing(8);
    for (const QString& question : examples()) {
        auto* button = new ExampleButton(question, this);
        // The question is captured by value, so each button emits its own text.
        connect(button, &QAbstractButton::clicked, this, [this, question] { Q_EMIT exampleChosen(question); });
        // buttons_ keeps the buttons in the same order as examples().
        buttons_ << button;
        list->addWidget(button);
    }
    column->addLayout(list);

    // Four more above it than the rows above stand apart.
    readiness_ = new InfoNote({}, this);
    readiness_->setContentsMargins(0, 4, 0, 0);
    readiness_->hide();
    column->addWidget(readiness_);
}

const QStringList& AskInvitation::examples() {
    // The list is built on the first call; every later call returns that same object.
    static const QStringList questions{
        tr("What was that invoice number?"),
        tr("What did I decide about encryption?"),
        tr("Which pull request was I reviewing?"),
    };
    return questions;
}

void AskInvitation::setReadiness(const std::optional<QString>& sentence) {
    // Text is only replaced when a sentence is given; with none, the note keeps its old text but
    // is hidden.
    if (sentence) readiness_->setText(*sentence);
    readiness_->setVisible(sentence.has_value());
}

}  // namespace quillory
