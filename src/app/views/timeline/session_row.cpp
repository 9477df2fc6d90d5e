/*
 * Builds one timeline row around a SessionCard, which resizeEvent places and which paints its own
 * content. The row paints the gutter, the rail and dot, the card's shadow and the focus ring. It
 * keeps a copy of the session without texts and follows the model's selection, screenshots and
 * search text through followModel. It passes expansion and the visible band down to the card. The
 * static helpers need no row, so a stretch can be sized and described before its row exists.
 */
#include "app/views/timeline/session_row.h"

#include "app/look/card.h"
#include "app/look/focus_ring.h"
#include "app/look/formats.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/tab_order.h"
#include "app/look/tabular_digits.h"
#include "app/model/app_model.h"
#include "app/views/timeline/session_card.h"
#include "app/views/timeline/session_look.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {
namespace {

// The row as assistive technologies see it: one group named by its sentence, its chips and
// thumbnails inside.
class SessionRowAccessible : public QAccessibleWidget {
public:
    explicit SessionRowAccessible(QWidget* row) : QAccessibleWidget(row, QAccessible::Grouping) {}
};

// Qt asks each installed factory for an interface; returning null for anything but a SessionRow
// widget leaves other objects to the other factories and the defaults.
QAccessibleInterface* accessibleRow(const QString& className, QObject* object) {
    if (className == QLatin1String(SessionRow::staticMetaObject.className()) && object->isWidgetType()) {
        return new SessionRowAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// The row keeps what it shows of its screenshots, not their recognised text.
Session withoutTexts(Session session) {
    // Takes the session by value, so the caller's copy keeps its texts; shrink_to_fit also asks
    // each string to give back its storage.
    for (Memory& memory : session.memories) {
        memory.text.clear();
        memory.text.shrink_to_fit();
    }
    return session;
}

QStringList firstNames(const std::vector<std::string>& items, std::size_t count) {
    QStringList names;
    for (std::size_t i = 0; i < std::min(count, items.size()); ++i) names << QString::fromStdString(items[i]);
    return names;
}

}  // namespace

SessionRow::SessionRow(Session session, AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), session_(withoutTexts(std::move(session))),
      card_(new SessionCard(session_, model, this)) {
    // A function-local static runs its initialiser once per process, so the first row built
    // installs the factory and later rows skip it.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleRow);
        return true;
    }();
    Q_UNUSED(installed);
    // One Tab stop, landing on the row as a whole (read as its sentence); the arrows move
    // through its chips and pictures and back to the row.
    TabOrder::markGroup(this);
    setFocusPolicy(Qt::TabFocus);
    connect(card_, &SessionCard::expansionRequested, this, &SessionRow::setExpanded);
    connect(&model_, &AppModel::selectedIDChanged, this, &SessionRow::followModel);
    connect(&model_, &AppModel::memoriesChanged, this, &SessionRow::followModel);
    connect(&model_, &AppModel::queryChanged, this, &SessionRow::followModel);
    followModel();
}

void SessionRow::setSession(Session session) {
    // The card gets the same stripped copy; followModel then rechecks the highlight, since the new
    // bounds may take in or leave out the selected screenshot.
    session_ = withoutTexts(std::move(session));
    card_->setSession(session_);
    followModel();
    update();
}

void SessionRow::setExpanded(bool expanded) {
    // Returning on no change keeps expandedChanged, which means the height changed, from firing
    // for a repeated request.
    if (expanded == expanded_) return;
    expanded_ = expanded;
    card_->setExpanded(expanded);
    // heightForWidth now answers with the other height, so the layout is told to ask again.
    updateGeometry();
    Q_EMIT expandedChanged(expanded);
}

void SessionRow::setVisibleBand(std::optional<std::pair<int, int>> band) {
    // The band arrives in row coordinates; subtracting the card's top (cardMargin once resized)
    // puts it in the card's coordinates.
    if (band) band = std::pair(band->first - card_->y(), band->second - card_->y());
    card_->setVisibleBand(band);
}

bool SessionRow::holdsSelection() const { return holds_; }

bool SessionRow::holds(const Session& session, const std::optional<Memory>& selected) {
    // An empty selection never holds. Example: a stretch from 100 to 200 holds a screenshot at 200
    // but not one at 200.5.
    return selected && selected->timestamp >= session.start && selected->timestamp <= session.end;
}

void SessionRow::followModel() {
    // The highlight is touched only on a real change, so there is no needless repaint; the name is
    // rebuilt every time, since the search text switches the count between screenshots and
    // matches.
    const bool holds = SessionRow::holds(session_, model_.selected());
    if (holds != holds_) {
        holds_ = holds;
        card_->setHoldsSelection(holds);
        update();
    }
    setAccessibleName(spoken(session_, model_.query()));
}

int SessionRow::heightFor(const Session& session, int width, bool expanded) {
    // The card's width uses the same arithmetic as resizeEvent. Example: at width 760 the card
    // gets 760 − 96 − 7 = 657, and the row is the card plus 6 above and below, but never shorter
    // than the gutter's two lines.
    const int cardWidth = std::max(0, width - cardLeft - shadowRoom);
    const int gutter = gutterTop + SessionLook::lineHeight(SessionLook::startFont()) + gutterSpacing +
                       SessionLook::lineHeight(SessionLook::captionFont());
    return std::max(gutter, SessionCard::heightFor(session, cardWidth, expanded) + 2 * cardMargin);
}

int SessionRow::heightForWidth(int width) const { return heightFor(session_, width, expanded_); }

QSize SessionRow::sizeHint() const {
    constexpr int preferredWidth = 760;
    return QSize(preferredWidth, heightFor(session_, preferredWidth, expanded_));
}

QString SessionRow::spell(double seconds) {
    // Beyond what a 64-bit count of seconds holds the wording would be meaningless anyway.
    constexpr double longest = 9.0e18;
    // The negated test also catches NaN, which becomes zero, and infinity, which becomes the cap,
    // so llround always gets a value it can hold.
    if (!(seconds < longest)) seconds = std::isnan(seconds) ? 0 : longest;
    // Rounding comes before the thresholds, so 59.6 seconds reads "1 min". Example: 4,320 seconds
    // gives 1 hour and 12 minutes, "1 h 12 min"; 7,200 gives "2 h"; a negative value reads as
    // under a minute.
    const long long s = std::llround(seconds);
    if (s < 60) return tr("under a minute");
    if (s < 3600) return tr("%1 min").arg(s / 60);
    const long long hours = s / 3600;
    const long long minutes = (s / 60) % 60;
    if (minutes != 0) return tr("%1 h %2 min").arg(hours).arg(minutes);
    return tr("%1 h").arg(hours);
}

QString SessionRow::countLabel(std::int64_t count, const QString& query) {
    // Only a count of exactly 1 takes the singular; zero takes the plural.
    if (!query.isEmpty()) return count == 1 ? tr("1 match") : tr("%1 matches").arg(Formats::count(count));
    return count == 1 ? tr("1 screenshot") : tr("%1 screenshots").arg(Formats::count(count));
}

std::optional<QString> SessionRow::length(const Session& session) {
    const double seconds = session.end - session.start;
    // Negated so that NaN bounds give no length. Under 60 seconds there is none either, although
    // spell would round 59.6 up to a minute.
    if (!(seconds >= 60)) return std::nullopt;
    return spell(seconds);
}

QString SessionRow::spoken(const Session& session, const QString& query) {
    QStringList apps;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, session.apps.size()); ++i) {
        apps << QString::fromStdString(session.apps[i].name);
    }
    const QString start = Formats::time(session.start);
    const std::optional<QString> span = length(session);
    // One substitution pass each, so that a "%1" inside a title stays as it is.
    const QString opening = span ? tr("%1, %2").arg(start, *span) : start;
    const QString sentence = tr("%1 in %2, %3").arg(opening, Formats::list(apps), countLabel(session.count(), query));
    // Titles win over keywords: only the first two titles are named and the keywords are left out.
    // Without titles, every keyword is listed.
    if (!session.titles.empty()) return tr("%1, on %2").arg(sentence, Formats::list(firstNames(session.titles, 2)));
    if (!session.keywords.empty()) {
        return tr("%1, about %2").arg(sentence, Formats::list(firstNames(session.keywords, session.keywords.size())));
    }
    return sentence;
}

void SessionRow::keyPressEvent(QKeyEvent* event) {
    int delta = 0;
    switch (event->key()) {
    // The forward arrow of the layout direction (Right, or Left in right-to-left) and Down step on
    // into the chips; the other arrow and Up fall through to the default handling.
    case Qt::Key_Right: delta = layoutDirection() == Qt::RightToLeft ? 0 : 1; break;
    case Qt::Key_Left: delta = layoutDirection() == Qt::RightToLeft ? 1 : 0; break;
    case Qt::Key_Down: delta = 1; break;
    default: break;
    }
    // Any modifier but the keypad flag, such as Shift or Ctrl, leaves the key to the default
    // handling.
    if (delta == 0 || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    TabOrder::step(this, delta);
}

void SessionRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void SessionRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void SessionRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Same arithmetic as heightFor, so the height the list asked for fits the card exactly.
    card_->setGeometry(cardLeft, cardMargin, std::max(0, width() - cardLeft - shadowRoom),
                       std::max(0, height() - 2 * cardMargin));
}

void SessionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The gutter: the start time and the length, right-aligned.
    const QFont startFont = SessionLook::startFont();
    const int startLine = SessionLook::lineHeight(startFont);
    painter.setFont(startFont);
    painter.setPen(holds_ ? Palette::accent() : Palette::primary());
    TabularDigits::draw(painter, QRectF(0, gutterTop, gutterWidth, startLine), Qt::AlignRight | Qt::AlignVCenter,
                        Formats::time(session_.start));
    // Same rule as the sizing: only a stretch of a minute or more fills the gutter's second line.
    if (const auto span = length(session_)) {
        const QFont caption = SessionLook::captionFont();
        painter.setFont(caption);
        painter.setPen(Palette::secondary());
        TabularDigits::draw(painter,
                            QRectF(0, gutterTop + startLine + gutterSpacing, gutterWidth, SessionLook::lineHeight(caption)),
                            Qt::AlignRight | Qt::AlignVCenter, *span);
    }

    // The rail: the line down the whole row, the dot over it.
    const qreal centre = gutterWidth + railWidth / 2.0;
    // The rail is centred in its 22-wide column, at x = 62 + 11 = 73.
    painter.fillRect(QRectF(centre - lineWidth / 2, 0, lineWidth, height()),
                     Palette::withOpacity(Palette::accent(), 0.35));
    const QRectF dot(centre - dotSide / 2, dotTop, dotSide, dotSide);
    painter.setPen(Qt::NoPen);
    // The line stops at the dot's edge rather than showing through its light fill.
    painter.setBrush(Palette::background());
    painter.drawEllipse(dot);
    painter.setBrush(holds_ ? Palette::accent() : Palette::raised());
    painter.drawEllipse(dot);
    if (!holds_) {
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.6), lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(dot);
    }

    // The card's shadow, around it only: the card's fill is translucent, and a shadow seen
    // through it would darken the whole card. The card paints its fill and border.
    const QRectF card(card_->geometry());
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    outside = outside.subtracted(continuousRoundedRect(card, SessionCard::cornerRadius));
    painter.setClipPath(outside);
    paintShadow(painter, card, SessionCard::cornerRadius, Card::shadow());

    // The row as a whole has the focus: a ring around its card, in the margin beside it.
    if (hasFocus()) {
        // Clipping is turned off so the shadow's clip does not limit the ring. The ring sits
        // FocusRing::width + 1 outside the card, and its radius grows by the same amount so the
        // curves stay parallel.
        painter.setClipping(false);
        constexpr qreal ringGap = 1;
        const qreal out = FocusRing::width + ringGap;
        FocusRing::paint(painter, card.adjusted(-out, -out, out, out), SessionCard::cornerRadius + out);
    }
}

}  // namespace quillory
