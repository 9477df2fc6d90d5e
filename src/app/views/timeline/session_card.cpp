/*
 * Builds and lays out the card of one session: an application line of chips with "+N", a dot and
 * the count; up to two titles with "and N more"; one line of keyword chips; and the screenshot
 * section below. The card keeps an outline of the session plus its screenshot count, while the
 * full session goes to the SessionRowScreenshots child. placeContent() computes every child's
 * geometry and the rects that paintEvent() draws text into, so it reruns after any change of
 * width, session, chips, expansion or query. heightFor() adds up the same parts statically, so the
 * column can size a row before it builds one.
 */
#include "app/views/timeline/session_card.h"

#include "app/look/card.h"
#include "app/look/fade.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/tabular_digits.h"
#include "app/model/app_model.h"
#include "app/views/timeline/session_chips.h"
#include "app/views/timeline/session_look.h"
#include "app/views/timeline/session_row.h"
#include "app/views/timeline/session_row_screenshots.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillory {
namespace {

// Names are never shortened below this.
constexpr int shortestName = 24;

// Rounded up to whole pixels, so a width taken from here always holds the text it was measured
// for.
int advance(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// Mirrors the titles part of placeContent(). With three titles: two title lines plus one
// titleSpacing, then another titleSpacing and a caption line for "and 1 more".
int titlesHeight(const Session& session) {
    if (session.titles.empty()) return 0;
    const int lines = std::min<int>(SessionCard::shownTitles, static_cast<int>(session.titles.size()));
    int height = lines * SessionLook::lineHeight(SessionLook::titleFont()) + (lines - 1) * SessionCard::titleSpacing;
    if (SessionCard::moreTitles(session)) {
        height += SessionCard::titleSpacing + SessionLook::lineHeight(SessionLook::captionFont());
    }
    return height;
}

// The widest each name may be so that `widths` fit in `room` together: the longest names
// give way first, none below shortestName.
int nameCap(std::vector<int> widths, int room) {
    // When every name fits there is no cap, and min(name, cap) leaves each one whole. Otherwise
    // the widths are sorted narrowest first, and each name that fits within an even share of the
    // room still left keeps its width. The first name wider than its share sets the cap for itself
    // and all wider names. Example: widths 30, 80 and 120 in a room of 180. 30 fits its share of
    // 60, leaving 150; 80 exceeds its share of 75, so the cap is 75 and the line is 30 + 75 + 75 =
    // 180. A too small or negative room still yields 24.
    if (std::accumulate(widths.begin(), widths.end(), 0) <= room) return std::numeric_limits<int>::max();
    std::sort(widths.begin(), widths.end());
    int left = room;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int share = left / static_cast<int>(widths.size() - i);
        if (widths[i] > share) return std::max(shortestName, share);
        left -= widths[i];
    }
    return std::max(shortestName, left);
}

// The stretch without its screenshots: the card shows their count, its section the rest.
Session outline(const Session& session) {
    // Only the listed fields are copied; any other field of Session keeps its default in the
    // card's copy.
    Session outline;
    outline.id = session.id;
    outline.start = session.start;
    outline.end = session.end;
    outline.apps = session.apps;
    outline.titles = session.titles;
    outline.keywords = session.keywords;
    outline.continues = session.continues;
    return outline;
}

}  // namespace

// The count comes from the full session, because the outline has no screenshots to count; the
// section receives the full session.
SessionCard::SessionCard(const Session& session, AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), session_(outline(session)), screenshotCount_(session.count()),
      hover_(new Fade(this)), screenshots_(new SessionRowScreenshots(session, model, this)) {
    // The section's request is passed on unchanged as the card's own signal.
    connect(screenshots_, &SessionRowScreenshots::expansionRequested, this, &SessionCard::expansionRequested);
    // The count says "matches" while a search is typed.
    connect(&model_, &AppModel::queryChanged, this, [this] {
        placeContent();
        update();
    });
    // Also runs placeContent(), so the chips have their places from the start.
    rebuildChips();
}

void SessionCard::setSession(const Session& session) {
    // Compared before session_ is overwritten. Chips are rebuilt only when the applications or
    // keywords differ, so unchanged chips stay the same widgets.
    const bool sameChips = session.apps == session_.apps && session.keywords == session_.keywords;
    session_ = outline(session);
    screenshotCount_ = session.count();
    screenshots_->setSession(session);
    if (!sameChips) rebuildChips();
    // Runs even when the chips stay, since the count, titles or section may have changed.
    placeContent();
    update();
}

void SessionCard::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    // Only the section's geometry changes here; the card's own height is set by whoever places it,
    // using heightFor().
    screenshots_->setExpanded(expanded);
    placeContent();
}

void SessionCard::setHoldsSelection(bool holds) {
    if (holds == holdsSelection_) return;
    holdsSelection_ = holds;
    update();
}

void SessionCard::setVisibleBand(std::optional<std::pair<int, int>> band) {
    // The band arrives in card coordinates and is shifted into the section's own. Example: band
    // (-100, 500) with the section at y 80 becomes (-180, 420).
    if (band) band = std::pair(band->first - screenshots_->y(), band->second - screenshots_->y());
    screenshots_->setVisibleBand(band);
}

std::optional<QString> SessionCard::moreApps(const Session& session) {
    if (session.apps.size() <= shownApps) return std::nullopt;
    // Five applications give "+1".
    return tr("+%1").arg(session.apps.size() - shownApps);
}

std::optional<QString> SessionCard::moreTitles(const Session& session) {
    if (session.titles.size() <= shownTitles) return std::nullopt;
    // Three titles give "and 1 more".
    return tr("and %1 more").arg(session.titles.size() - shownTitles);
}

int SessionCard::heightFor(const Session& session, int width, bool expanded) {
    int height = padding + AppChip::height();
    if (!session.titles.empty()) height += partSpacing + titlesHeight(session);
    if (!session.keywords.empty()) height += partSpacing + KeywordChip::height();
    // The section's width is the card's width minus the padding on both sides, the same room that
    // placeContent() uses.
    height += partSpacing + SessionRowScreenshots::heightFor(session.count(), width - 2 * padding, expanded);
    return height + padding;
}

bool SessionCard::isHovering() const { return hover_->isOn(); }

qreal SessionCard::hoverProgress() const { return hover_->value(); }

QColor SessionCard::fill() const {
    // The selection takes precedence over hover. Otherwise the fill blends from the panel colour
    // to the hover colour by the fade's value between 0 and 1.
    if (holdsSelection_) return Palette::withOpacity(Palette::accent(), 0.08);
    return Palette::mix(Palette::panel(), Palette::hover(), hover_->value());
}

void SessionCard::rebuildChips() {
    // The old chips are handed to SessionLook::discard before the lists are cleared.
    for (AppChip* chip : apps_) SessionLook::discard(chip);
    apps_.clear();
    for (KeywordChip* chip : keywords_) SessionLook::discard(chip);
    keywords_.clear();
    // Only the first shownApps applications get chips; the rest are counted in "+N".
    const std::size_t shown = std::min<std::size_t>(shownApps, session_.apps.size());
    for (std::size_t i = 0; i < shown; ++i) {
        auto* chip = new AppChip(session_.apps[i], model_, this);
        chip->show();
        apps_.push_back(chip);
    }
    // Every keyword gets a chip, and placeContent() decides which ones are shown.
    for (const std::string& keyword : session_.keywords) {
        auto* chip = new KeywordChip(QString::fromStdString(keyword), model_, this);
        chip->show();
        keywords_.push_back(chip);
    }
    placeContent();
}

void SessionCard::placeContent() {
    const int left = padding;
    const int room = width() - 2 * padding;
    int y = padding;

    // The application line: chips, then "+N", "·" and the count, 8 apart.
    const int line = AppChip::height();
    const QFont caption = SessionLook::captionFont();
    const std::optional<QString> more = moreApps(session_);
    // Depends on the model's query, which is why the constructor reruns this method when the query
    // changes.
    const QString count = SessionRow::countLabel(screenshotCount_, model_.query());
    const int moreWidth = more ? advance(caption, *more) : 0;
    const int dotWidth = advance(font(), QStringLiteral("·"));
    const int countWidth = static_cast<int>(std::ceil(TabularDigits::width(caption, count)));
    // The chips, the optional "+N", the dot and the count, with one appSpacing between neighbours.
    // For three chips and no "+N" that makes 5 items and 4 gaps, or 32 pixels.
    const int items = static_cast<int>(apps_.size()) + (more ? 1 : 0) + 2;
    int fixed = moreWidth + dotWidth + countWidth + appSpacing * (items - 1);
    std::vector<int> names;
    for (AppChip* chip : apps_) {
        // Only the name part can shrink, so the icon and its gap count as fixed width.
        names.push_back(chip->naturalWidth() - AppChip::iconSide - AppChip::iconGap);
        fixed += AppChip::iconSide + AppChip::iconGap;
    }
    const int cap = nameCap(names, room - fixed);
    int x = left;
    for (std::size_t i = 0; i < apps_.size(); ++i) {
        // Setting the name width resizes the chip, so x below advances by its new width.
        apps_[i]->setNameWidth(std::min(names[i], cap));
        apps_[i]->move(x, y);
        x += apps_[i]->width() + appSpacing;
    }
    // An empty rect when there is no "+N"; paintEvent() checks moreApps() before drawing it.
    more_ = more ? QRect(x, y, moreWidth, line) : QRect();
    if (more) x += moreWidth + appSpacing;
    dot_ = QRect(x, y, dotWidth, line);
    x += dotWidth + appSpacing;
    count_ = QRect(x, y, countWidth, line);
    y += line;

    // Cleared on every pass, so paintEvent() sees only the current lines.
    titleLines_.clear();
    moreTitles_ = QRect();
    if (!session_.titles.empty()) {
        y += partSpacing;
        const int titleLine = SessionLook::lineHeight(SessionLook::titleFont());
        const std::size_t lines = std::min<std::size_t>(shownTitles, session_.titles.size());
        for (std::size_t i = 0; i < lines; ++i) {
            if (i > 0) y += titleSpacing;
            // Each title line takes the full room; the text is shortened at paint time.
            titleLines_.emplace_back(left, y, room, titleLine);
            y += titleLine;
        }
        if (moreTitles(session_)) {
            y += titleSpacing;
            moreTitles_ = QRect(left, y, room, SessionLook::lineHeight(caption));
            y += moreTitles_.height();
        }
    }

    if (!keywords_.empty()) {
        y += partSpacing;
        x = left;
        bool fits = true;
        // Once one chip does not fit, fits stays false, so no later chip shows after a gap. The
        // first chip always shows and is capped to the room. Example: room 300 from x 12, chips
        // 120, 150 and 40 wide. 12 + 120 ≤ 312 and 138 + 150 ≤ 312 show; 294 + 40 > 312 is hidden.
        for (std::size_t i = 0; i < keywords_.size(); ++i) {
            KeywordChip* chip = keywords_[i];
            const int end = left + room;
            if (i == 0) chip->setMaxWidth(room);
            fits = fits && x + chip->naturalWidth() <= end;
            chip->setVisible(i == 0 || fits);
            chip->move(x, y);
            x += chip->width() + keywordSpacing;
        }
        y += KeywordChip::height();
    }

    y += partSpacing;
    const int ring = SessionThumbnail::ringRoom;
    const int pictures = SessionRowScreenshots::heightFor(screenshotCount_, room, expanded_);
    // The section reaches ringRoom beyond the content area on every side. Its pictures still line
    // up with the card's other parts, with that margin around them.
    screenshots_->setGeometry(left - ring, y - ring, room + 2 * ring, pictures + 2 * ring);
}

void SessionCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The room depends on the width, so every resize lays the card out again.
    placeContent();
}

void SessionCard::enterEvent(QEnterEvent* event) {
    hover_->setOn(true);
    QWidget::enterEvent(event);
}

void SessionCard::leaveEvent(QEvent* event) {
    hover_->setOn(false);
    QWidget::leaveEvent(event);
}

void SessionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    painter.fillPath(continuousRoundedRect(shape, cornerRadius), fill());
    Card::paintBorder(painter, shape, cornerRadius);
    if (holdsSelection_) {
        // Along the edge: half the line inside the card, half outside it.
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.5), 1));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks by the same half pixel as the inset, so the line follows the outer
        // curve.
        painter.drawPath(continuousRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    }

    const QFont caption = SessionLook::captionFont();
    painter.setPen(Palette::secondary());
    if (const auto more = moreApps(session_)) {
        painter.setFont(caption);
        painter.drawText(more_, Qt::AlignLeft | Qt::AlignVCenter, *more);
    }
    painter.setFont(font());
    painter.drawText(dot_, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("·"));
    painter.setFont(caption);
    // Uses the same query as placeContent(), so the text matches the width that was measured for
    // count_.
    TabularDigits::draw(painter, QRectF(count_), Qt::AlignLeft | Qt::AlignVCenter,
                        SessionRow::countLabel(screenshotCount_, model_.query()));

    const QFont titleFont = SessionLook::titleFont();
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(Palette::primary());
    for (std::size_t i = 0; i < titleLines_.size(); ++i) {
        const QRect& line = titleLines_[i];
        // Each line is shortened in the middle to the width of its rect; there are never more
        // lines than titles.
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(QString::fromStdString(session_.titles[i]), Qt::ElideMiddle,
                                                 line.width() + 0.5));
    }
    if (const auto more = moreTitles(session_)) {
        painter.setFont(caption);
        painter.setPen(Palette::secondary());
        painter.drawText(moreTitles_, Qt::AlignLeft | Qt::AlignVCenter, *more);
    }
}

}  // namespace quillory
