// The look of one row of the results column, as an item delegate over ResultRows (the column
// lists up to 20,000 matches):
//
//   |▌ [icon] Application                 2:07 PM |   accent bar 3 wide on the selected row
//   |▌ …passage of the recognised text around the |   caption, secondary, the matching words
//   |▌ searched word, at most three lines…        |   tinted; line spacing 2
//
// The selected row stands on a raised fill (radius 7); another row under the pointer on the
// hover fill. Rows are 3 apart inside a column padded 8 left and right and 10 above and below.
// The "Show earlier matches" row is accent text padded 12 with the hover fill (radius 6).
//
// Each row's passage and line breaks are worked out once per memory and query, and kept
// (PassageLines measures them without laying the text out); the marks when it is first drawn.
#pragma once

#include "app/views/workspace/results/passage_lines.h"
#include "app/views/workspace/results/search_snippet.h"

#include <QStyledItemDelegate>

#include <optional>
#include <string>
#include <unordered_map>

class QListView;

namespace quillory {

class AppModel;
class ResultRows;
struct Memory;

class ResultRow : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int columnPadding = 8;
    static constexpr int edgePadding = 10;
    static constexpr int rowSpacing = 3;
    static constexpr int barWidth = 3;
    static constexpr int bodyPadding = 11;
    static constexpr int bodyVerticalPadding = 10;
    static constexpr int passageLines = 3;
    static constexpr int lineSpacing = 2;

    ResultRow(AppModel& model, ResultRows& rows, QListView* view);

    // The passage of a memory for the query now with its marks, and how many lines it takes
    // (at most three).
    TintedText passage(const Memory& memory) const;
    int passageLineCount(const Memory& memory) const;
    // The rectangle of a row's card inside its item.
    QRect cardRect(const QRect& item, int row) const;
    // The width the passages wrap in.
    qreal passageWidth() const;
    // Forgets every passage (the query or the width changed).
    void forget();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Measured {
        QString passage;
        PassageLines::Lines lines;
        // Worked out when the row is first drawn.
        std::optional<std::vector<TextRange>> tinted;
    };
    Measured& measured(const Memory& memory) const;
    const std::vector<TextRange>& tinted(const Memory& memory, Measured& entry) const;
    void drawPassage(QPainter& painter, const Memory& memory, const QPointF& origin) const;
    void paintMemory(QPainter& painter, const QRectF& card, const Memory& memory, bool selected, bool hovering) const;
    void paintEarlier(QPainter& painter, const QRectF& card, bool hovering) const;

    AppModel& model_;
    ResultRows& rows_;
    QListView* view_;
    mutable std::unordered_map<std::string, Measured> measured_;
    mutable QString measuredFor_;
    mutable qreal measuredWidth_ = -1;
    // Made for the fonts in force when the rows are measured afresh.
    mutable std::optional<PassageLines> lineBreaks_;
    mutable int firstLineHeight_ = 0;
    mutable qreal captionLineHeight_ = 0;
};

}  // namespace quillory
