// The column of the timeline lens inside its scroll area: one entry per stretch of the model's
// sessions, each a separator (a DayHeader, a SessionBreak or nothing) above a SessionRow, 26
// from the left and right and 30 above the bottom.
//
// It is built lazily. Every entry's place is computed from the rows' own measures, so the
// column has its whole height (and the list can centre any row) while only the entries near
// the band on screen exist as widgets; those scrolled far away are let go. A row built again
// for the same stretch keeps its expansion, which the column remembers by the stretch's id.
// A row that expands or collapses grows or shrinks over 0.15 s unless motion is reduced.
#pragma once

#include "core/retrieval/day_sessions.h"

#include <QRect>
#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVariantAnimation;

namespace quillory {

class AppModel;
class DayHeader;
class SessionBreak;
class SessionRow;

class SessionColumn : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideInset = 26;
    static constexpr int bottomInset = 30;

    explicit SessionColumn(AppModel& model, QWidget* parent = nullptr);

    // Reads the model's sessions and day filter again.
    void reload();
    // Lays the entries out for a new width; the column's height follows.
    void setColumnWidth(int width);
    // The band of the column on screen: entries near it are built, entries far from it go.
    void setBand(int top, int height);

    // Day headers are shown: the list is not limited to one day.
    bool showsDays() const;

    // Where the row of the stretch with this id lies in the column.
    std::optional<QRect> rowRect(const std::string& id) const;
    // The row built now for that stretch, if any.
    SessionRow* row(const std::string& id) const;
    // The rows and separators built now, top to bottom.
    std::vector<SessionRow*> builtRows() const;
    std::vector<QWidget*> builtSeparators() const;

    // The height the column needs.
    int contentHeight() const { return height_; }

Q_SIGNALS:
    // The column's height changed (a row expanded or collapsed, new sessions).
    void contentHeightChanged(int height);

private:
    enum class Separator { none, day, pause };
    struct Entry {
        Separator separator = Separator::none;
        int separatorTop = 0;
        int separatorHeight = 0;
        int rowTop = 0;
        int rowHeight = 0;
    };
    struct Built {
        QWidget* separator = nullptr;
        SessionRow* row = nullptr;
    };

    void layOut();
    void place();
    // The separators and rows built now, top to bottom.
    std::vector<QWidget*> builtInOrder() const;
    void build(std::size_t index);
    void release(const std::string& id);
    void rowExpanded(SessionRow* row, bool expanded);
    int rowWidth() const;

    AppModel& model_;
    std::vector<Entry> entries_;
    std::map<std::string, std::size_t> indexOf_;
    std::map<std::string, Built> built_;
    std::set<std::string> expanded_;
    int width_ = 0;
    int height_ = 0;
    int bandTop_ = 0;
    int bandHeight_ = 0;
    // A row growing or shrinking: its id, its heights before and after, how far it has got.
    struct Growth {
        std::string id;
        int from = 0;
        int to = 0;
        qreal progress = 1;
    };
    std::optional<Growth> growth_;
    QVariantAnimation* grow_;
};

}  // namespace quillory
