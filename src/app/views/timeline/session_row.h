// One stretch of work in the timeline lens, in three columns:
//   the time gutter (62): the start time and, for a stretch of a minute or more, its length;
//   the rail (22): an accent line down the row and a dot marking the stretch;
//   the card (SessionCard), 12 after the rail and 6 from the row's top and bottom, with room
//   for its shadow on the right.
// The row holding the selected screenshot is highlighted: accent start time, filled dot,
// accent-tinted card with an accent border.
//
// For assistive technologies the row is one group named by a sentence that describes the
// stretch ("9:05 AM, 1 h 12 min in Mail and Notes, 43 screenshots, on Inbox and Drafts"); its
// chips and thumbnails stay reachable one by one. For the keyboard the row is one Tab stop that
// lands on the row as a whole, from either side; the arrow keys move on from it through its
// chips and thumbnails, and back.
//
// The row observes the model (the selection, the search text) itself. Its expansion is its own
// state; the list keeps a copy, so that a row built again for the same stretch keeps it.
#pragma once

#include "core/retrieval/day_sessions.h"
#include "core/store/memory.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>

namespace quillory {

class AppModel;
class SessionCard;

class SessionRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int gutterWidth = 62;
    static constexpr int railWidth = 22;
    static constexpr int cardGap = 12;
    static constexpr int cardMargin = 6;
    // Right of the card, for its shadow.
    static constexpr int shadowRoom = 7;
    static constexpr int gutterTop = 13;
    static constexpr int gutterSpacing = 3;
    static constexpr qreal lineWidth = 1.5;
    static constexpr qreal dotSide = 9;
    static constexpr qreal dotTop = 15;
    // The card's left edge.
    static constexpr int cardLeft = gutterWidth + railWidth + cardGap;

    SessionRow(Session session, AppModel& model, QWidget* parent = nullptr);

    const Session& session() const { return session_; }
    // A new value of the same stretch (after a regrouping): hover and expansion stay.
    void setSession(Session session);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // The part of the row on screen (its own coordinates), or none for all of it: an expanded
    // grid builds the thumbnails there only.
    void setVisibleBand(std::optional<std::pair<int, int>> band);

    bool holdsSelection() const;
    SessionCard* card() const { return card_; }

    // The row's height at `width`.
    static int heightFor(const Session& session, int width, bool expanded);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Whether a stretch holds the selected screenshot: its time lies within the stretch, both
    // ends included.
    static bool holds(const Session& session, const std::optional<Memory>& selected);
    // A length of time: "under a minute", "12 min", "1 h", "2 h 30 min". Also the gaps
    // between rows.
    static QString spell(double seconds);
    // "1 screenshot", "1,234 screenshots"; "1 match", "1,234 matches" while `query` is not empty.
    static QString countLabel(std::int64_t count, const QString& query);
    // The sentence assistive technologies read for the row.
    static QString spoken(const Session& session, const QString& query);
    // The length under the start time: none for a stretch shorter than a minute.
    static std::optional<QString> length(const Session& session);

Q_SIGNALS:
    // The row was expanded or collapsed: its height changed.
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void followModel();

    AppModel& model_;
    Session session_;
    bool expanded_ = false;
    bool holds_ = false;
    SessionCard* card_;
};

}  // namespace quillory
