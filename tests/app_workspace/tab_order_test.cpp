// Tab through the workspace window as it reads, whatever order its pieces were made in, and
// the timeline's rows as one stop each with the arrows inside.
#include "app/look/tab_order.h"
#include "app/views/daystrip/calendar_panel.h"
#include "app/views/timeline/session_row.h"
#include "app/views/workspace/top_bar/search_well.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "workspace_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace quillory {
namespace {

class TabOrderTest : public testing::WorkspaceTest {
protected:
    void activate() {
        QApplication::setActiveWindow(&view());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    }
    int regionOf(const QWidget* widget) const {
        const std::vector<QWidget*> regions = view_->tabRegions();
        for (std::size_t i = 0; i < regions.size(); ++i)
            if (regions[i]->isAncestorOf(widget)) return static_cast<int>(i);
        return -1;
    }
    static QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        return QApplication::focusWidget();
    }
};

// From the search field Tab runs through the top bar, the sidebar, the results, the viewer and
// the history in that order, each a run of its own, and back round to the field; Shift+Tab
// walks the same stops backwards. The calendar is one stop.
TEST_F(TabOrderTest, TabMovesAsTheWindowReads) {
    activate();
    enum { topBar = 0, sidebar = 1, results = 5, pane = 7, history = 8 };
    const struct {
        const char* query;
        std::vector<int> shown;
    } states[] = {
        {"", {topBar, sidebar, pane, history}},
        {"notes", {topBar, sidebar, results, pane}},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.query);
        model().setQuery(QString::fromUtf8(state.query));
        demo_.settle();
        view().focusSearch();
        QLineEdit* field = view().topBar()->searchWell()->field();
        ASSERT_TRUE(field->hasFocus());

        std::vector<QWidget*> visited{field};
        for (int guard = 0; guard < 400; ++guard) {
            QWidget* now = press(Qt::Key_Tab);
            if (now == field) break;
            visited.push_back(now);
        }
        ASSERT_EQ(QApplication::focusWidget(), field) << "Tab comes round to the field";
        std::vector<int> runs;
        for (QWidget* stop : visited) {
            const int region = regionOf(stop);
            ASSERT_GE(region, 0) << stop->metaObject()->className();
            if (runs.empty() || runs.back() != region) runs.push_back(region);
        }
        EXPECT_TRUE(std::is_sorted(runs.begin(), runs.end())) << ::testing::PrintToString(runs);
        for (const int region : state.shown)
            EXPECT_NE(std::find(runs.begin(), runs.end(), region), runs.end()) << region << " in " << ::testing::PrintToString(runs);
        EXPECT_EQ(std::count_if(visited.begin(), visited.end(),
                                [](QWidget* stop) { return qobject_cast<CalendarDayButton*>(stop) != nullptr; }),
                  1);

        for (std::size_t k = 1; k <= visited.size(); ++k) {
            QWidget* expected = visited[visited.size() - k];
            QWidget* now = press(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(now, expected) << now->metaObject()->className() << " " << now->accessibleName().toStdString()
                                     << " instead of " << expected->metaObject()->className() << " "
                                     << expected->accessibleName().toStdString();
        }
    }
}

// A stretch of the timeline is one stop that lands on the row as a whole, from either side:
// Tab goes from a row, or from any of its chips, to the next row; Shift+Tab from a row or its
// chips to the row before; the arrows go from the row through its chips and pictures and stop
// at its ends.
TEST_F(TabOrderTest, TimelineRowsAreOneStopEach) {
    model().setLens(Lens::timeline);
    demo_.settle();
    activate();
    std::vector<SessionRow*> rows;
    for (SessionRow* row : view().findChildren<SessionRow*>())
        if (row->isVisibleTo(&view()) && TabOrder::members(row).size() > 1) rows.push_back(row);
    std::sort(rows.begin(), rows.end(), [&](SessionRow* a, SessionRow* b) {
        return a->mapTo(&view(), QPoint()).y() < b->mapTo(&view(), QPoint()).y();
    });
    ASSERT_GE(rows.size(), 3u);
    const std::vector<QWidget*> first = TabOrder::members(rows[0]);
    ASSERT_GE(first.size(), 3u);
    ASSERT_EQ(first.front(), rows[0]);

    rows[0]->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(press(Qt::Key_Left), rows[0]) << "the row's start";
    EXPECT_EQ(press(Qt::Key_Right), first[1]);
    EXPECT_EQ(press(Qt::Key_Down), first[2]);
    EXPECT_EQ(press(Qt::Key_Up), first[1]);
    EXPECT_EQ(press(Qt::Key_Left), rows[0]) << "back to the row";

    // Forward from a chip and from the row as a whole: the next row, not its first chip.
    EXPECT_EQ(press(Qt::Key_Right), first[1]);
    EXPECT_EQ(press(Qt::Key_Tab), rows[1]);
    EXPECT_EQ(press(Qt::Key_Tab), rows[2]);
    // Backward from inside a row, and into a row: each lands on the row before as a whole.
    EXPECT_EQ(press(Qt::Key_Right), TabOrder::members(rows[2])[1]);
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), rows[1]);
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), rows[0]);

    // The row read as a whole: its sentence, with the focus.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(rows[0]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), rows[0]->accessibleName());
    EXPECT_TRUE(read->state().focused);
}

}  // namespace
}  // namespace quillory
