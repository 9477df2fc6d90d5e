/*
 * A clickable card for one piece of evidence. It shows a numbered badge, a rounded thumbnail, a
 * row with the app icon, name and time, an optional one-line title elided in the middle, and an
 * optional passage of up to three lines. Every child is made transparent to the mouse, so the card
 * itself, as a QAbstractButton, receives every click and hover, and a click calls choose. The
 * cited state lives on the card: Badge reads it through its pointer when it paints, and setCited
 * repaints the card and its direct children. paintEvent draws the panel fill, which changes under
 * hover, an accent outline when cited, and a ring only for keyboard focus.
 */
#include "app/views/ask/evidence_card.h"

#include "app/look/accent_fill.h"
#include "app/look/app_icon.h"
#include "app/look/card.h"
#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/tabular_digits.h"
#include "app/views/ask/clamped_text.h"
#include "app/views/ask/settled_fill.h"
#include "app/views/pictures/thumbnail.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quillory {
namespace {

constexpr int badgeSide = 22;
constexpr qreal thumbnailRadius = 5;
constexpr int summaryLines = 3;

QColor clear() { return Qt::transparent; }

// The single horizontal ellipsis character.
const QChar ellipsis(0x2026);

// Combining marks count as word characters, so an accent is never taken for a word break.
bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

// Line breaks, and the spaces around them, read as one space.
QString joinedLines(const QString& text) {
    // Any run of CR, LF, U+2028 or U+2029, together with the spaces and tabs around it, becomes
    // one space: "a \r\n\n b" becomes "a b".
    static const QRegularExpression breaks(QStringLiteral("[ \\t]*[\\r\\n\\x{2028}\\x{2029}]+[ \\t]*"));
    QString joined = text;
    joined.replace(breaks, QStringLiteral(" "));
    return joined;
}

// The evidence number on a circle: accent digits on a pale circle, or light digits on a
// solid one when the answer cites it.
class Badge : public QWidget {
public:
    Badge(std::int64_t number, const EvidenceCard* card, QWidget* parent)
        : QWidget(parent), text_(Formats::count(number)), card_(card) {
        setFixedSize(badgeSide, badgeSide);
        setFont(Fonts::system(12, QFont::DemiBold));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The cited state is read from the card at paint time, so a repaint after setCited is
        // enough to switch colours.
        const bool cited = card_->isCited();
        painter.setPen(Qt::NoPen);
        painter.setBrush(cited ? Palette::accentFill() : Palette::withOpacity(Palette::accent(), 0.15));
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(font());
        painter.setPen(cited ? Palette::onAccent() : Palette::accent());
        TabularDigits::draw(painter, QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    const EvidenceCard* card_;
};

// The thumbnail clipped to its rounded frame.
class RoundedThumbnail : public Thumbnail {
public:
    using Thumbnail::Thumbnail;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Clipping comes before painting, so the image's corners follow the rounded frame.
        painter.setClipPath(continuousRoundedRect(QRectF(rect()), thumbnailRadius));
        Thumbnail::paint(painter, QRectF(rect()), image());
    }
};

// Children never take the pointer: the card answers clicks and hovering everywhere on it.
template <typename W>
W* inert(W* widget) {
    // Used on every child, so hovering and pressing anywhere count as the card's.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

}  // namespace

EvidenceCard::EvidenceCard(Evidence item, bool cited, std::optional<std::filesystem::path> url,
                           std::optional<ImageVault> vault, std::function<void()> choose, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), cited_(cited),
      thumbnail_(inert(new RoundedThumbnail(std::move(url), std::move(vault), this))) {
    const Memory& memory = item_.memory;
    const QString appName = QString::fromStdString(memory.appName);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(14);
    // The badge keeps a pointer to this card so that it can read isCited when it paints; it sits
    // at the top of the row.
    row->addWidget(inert(new Badge(item_.number, this, this)), 0, Qt::AlignTop);
    thumbnail_->setFixedSize(thumbnailSize);
    row->addWidget(thumbnail_, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(5);
    auto* app = new QHBoxLayout;
    app->setSpacing(7);
    auto* icon = inert(new AppIcon(QString::fromStdString(memory.bundleID), appName, this));
    icon->setFixedSize(14, 14);
    app->addWidget(icon);
    app->addWidget(inert(new Label(appName, 13, QFont::Medium)));
    auto* time = inert(new DigitLabel(Formats::dateTime(memory.timestamp, DateStyle::medium, DateStyle::shortened), this));
    time->setFont(Fonts::style(Fonts::TextStyle::caption));
    time->setColor(Palette::secondary);
    app->addWidget(time);
    app->addStretch(1);
    text->addLayout(app);
    // The title and the passage each appear only when their text is not empty; a card with neither
    // shows only the app row.
    if (!memory.title.empty()) {
        title_ = inert(new ClampedText(QString::fromStdString(memory.title), Fonts::system(13), Palette::primary, 1,
                                       Qt::ElideMiddle, this));
        text->addWidget(title_);
    }
    if (!item_.summary.empty()) {
        summary_ = inert(new ClampedText(passage(item_), Fonts::system(12), Palette::secondary,
                                         summaryLines, Qt::ElideRight, this));
        text->addWidget(summary_);
    }
    text->addStretch(1);
    row->addLayout(text, 1);

    setToolTip(tr("Open this screenshot"));
    setAccessibleName(accessibleText(item_));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    card(this, cornerRadius, clear);
    // choose is moved into the lambda, and each click calls it.
    connect(this, &QAbstractButton::clicked, this, [choose = std::move(choose)] { choose(); });
}

QString EvidenceCard::passage(const Evidence& item) {
    QString text = QString::fromStdString(item.summary).trimmed();
    // A passage that starts with an ellipsis may begin in the middle of a word. The body is found
    // in the screenshot's text; if the character before it and the body's first character are both
    // word characters, the leading fragment is dropped. For example, "…ryption keys rotate" inside
    // "encryption keys rotate" becomes "…keys rotate".
    if (text.startsWith(ellipsis)) {
        // Where the passage lies in the screenshot's text tells whether its first word was cut.
        QString body = text.mid(1);
        if (body.endsWith(ellipsis)) body.chop(1);
        const QString whole = QString::fromStdString(item.memory.text);
        // An empty body is not searched for. A body found at index 0 has nothing before it, so its
        // first word is whole.
        const qsizetype at = body.isEmpty() ? -1 : whole.indexOf(body);
        if (at > 0 && isWordCharacter(whole.at(at - 1)) && isWordCharacter(body.front())) {
            qsizetype next = 0;
            while (next < body.size() && !body.at(next).isSpace()) ++next;
            while (next < body.size() && body.at(next).isSpace()) ++next;
            // If the body is a single word, so that next reaches its end, the passage is kept as
            // it is.
            if (next < body.size()) text = ellipsis + text.mid(1 + next);
        }
    }
    return joinedLines(text);
}

QString EvidenceCard::accessibleText(const Evidence& item) {
    return tr("Source %1: %2 at %3")
        .arg(QString::number(item.number), QString::fromStdString(item.memory.appName),
             Formats::dateTime(item.memory.timestamp, DateStyle::medium, DateStyle::shortened));
}

void EvidenceCard::setCited(bool cited) {
    if (cited == cited_) return;
    cited_ = cited;
    update();
    // The direct children are repainted too, because the badge paints from the cited state.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->update();
}

// This matches where the layout puts the badge: at the padding origin, top-aligned, at its fixed
// side.
QRect EvidenceCard::badgeRect() const { return QRect(QPoint(padding, padding), QSize(badgeSide, badgeSide)); }

void EvidenceCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    // The fill switches to the hover colour while the pointer is over the card; hovering_ is set
    // by enterEvent and cleared by leaveEvent.
    painter.fillPath(continuousRoundedRect(shape, cornerRadius), settledFill(hovering_ ? Palette::hover() : Palette::panel()));
    if (cited_) {
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.45), 1));
        painter.setBrush(Qt::NoBrush);
        // A half-pixel inset puts the 1-pixel outline on whole pixels just inside the edge.
        painter.drawPath(continuousRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    }
    if (keyboardFocus_ && hasFocus()) {
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.8), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(shape.adjusted(1, 1, -1, -1), cornerRadius - 1));
    }
}

void EvidenceCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
}

void EvidenceCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void EvidenceCard::focusInEvent(QFocusEvent* event) {
    // As with ExampleButton, the ring is drawn only for focus gained with Tab or Backtab.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

bool EvidenceCard::hitButton(const QPoint& position) const {
    // Only points inside the rounded shape press the card.
    return continuousRoundedRect(QRectF(rect()), cornerRadius).contains(QPointF(position));
}

}  // namespace quillory
