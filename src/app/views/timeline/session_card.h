// The card of a session row, top to bottom, 9 apart inside 12 of padding:
//   the application line: a chip for each of the first four applications, "+N" for the rest,
//     "·" and the count ("12 screenshots", or "12 matches" while a search is typed);
//   the first two window titles, shortened in the middle, and "and N more";
//   the keyword chips;
//   the screenshot section (SessionRowScreenshots).
//
// Its fill is the accent at 0.08 while the row holds the selection (with an accent border),
// else the hover colour under the pointer, fading in and out over 0.12 s, else the panel
// colour. The row behind it paints its shadow.
//
// Keyword chips stay on one line: those that do not fit after the ones before them are left
// out (the row's spoken sentence still names them), and a first chip wider than the whole line
// is shortened. Application names are shortened, widest first, when the line cannot hold
// them all.
#pragma once

#include "core/retrieval/day_sessions.h"

#include <QRect>

#include <cstdint>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace quillory {

class AppChip;
class AppModel;
class Fade;
class KeywordChip;
class SessionRowScreenshots;

class SessionCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int partSpacing = 9;
    static constexpr int appSpacing = 8;
    static constexpr int keywordSpacing = 6;
    static constexpr int titleSpacing = 3;
    static constexpr int shownApps = 4;
    static constexpr int shownTitles = 2;
    static constexpr qreal cornerRadius = 9;

    SessionCard(const Session& session, AppModel& model, QWidget* parent = nullptr);

    // A new value of the stretch; hover and expansion stay.
    void setSession(const Session& session);
    void setExpanded(bool expanded);
    void setHoldsSelection(bool holds);
    void setVisibleBand(std::optional<std::pair<int, int>> band);

    // The card's height at `width`.
    static int heightFor(const Session& session, int width, bool expanded);

    // The pointer is over the card, and how far the hover fill has faded in (0 to 1).
    bool isHovering() const;
    qreal hoverProgress() const;
    QColor fill() const;

    // "+N" (none for four applications or fewer) and "and N more" (none for two titles or fewer).
    static std::optional<QString> moreApps(const Session& session);
    static std::optional<QString> moreTitles(const Session& session);

    const std::vector<AppChip*>& appChips() const { return apps_; }
    const std::vector<KeywordChip*>& keywordChips() const { return keywords_; }
    SessionRowScreenshots* screenshots() const { return screenshots_; }

Q_SIGNALS:
    void expansionRequested(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void rebuildChips();
    void placeContent();

    AppModel& model_;
    // Without its screenshots, which the section keeps.
    Session session_;
    std::int64_t screenshotCount_;
    bool expanded_ = false;
    bool holdsSelection_ = false;
    Fade* hover_;
    std::vector<AppChip*> apps_;
    std::vector<KeywordChip*> keywords_;
    SessionRowScreenshots* screenshots_;
    // Where the painted texts go, set by placeContent().
    QRect more_;
    QRect dot_;
    QRect count_;
    std::vector<QRect> titleLines_;
    QRect moreTitles_;
};

}  // namespace quillory
