// Tab through the workspace window as it reads, whatever order its pieces were made in, and
// the timeline's rows as one stop each with the arrows inside.
#include "app/look/tab_order.h"
#include "app/views/daystrip/calendar_panel.h"
#include "app/views/timeline/session_row.h"
#include "app/views/workspace/top_bar/search_well.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "workspace_fixture.h"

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

// A stretch of the timeline is one stop: Tab goes from a row to the next row's first chip,
// the arrows go through the chips and pictures of one row and stop at its ends.
TEST_F(TabOrderTest, TimelineRowsAreOneStopEach) {
    model().setLens(Lens::timeline);
    demo_.settle();
    activate();
    std::vector<SessionRow*> rows;
    for (SessionRow* row : view().findChildren<SessionRow*>())
        if (row->isVisibleTo(&view()) && !TabOrder::members(row).empty()) rows.push_back(row);
    std::sort(rows.begin(), rows.end(), [&](SessionRow* a, SessionRow* b) {
        return a->mapTo(&view(), QPoint()).y() < b->mapTo(&view(), QPoint()).y();
    });
    ASSERT_GE(rows.size(), 2u);
    const std::vector<QWidget*> first = TabOrder::members(rows[0]);
    ASSERT_GE(first.size(), 2u);

    first.front()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(press(Qt::Key_Left), first.front()) << "the row's start";
    EXPECT_EQ(press(Qt::Key_Right), first[1]);
    EXPECT_EQ(press(Qt::Key_Down), first.size() > 2 ? first[2] : first[1]);
    EXPECT_EQ(press(Qt::Key_Up), first[1]);

    EXPECT_EQ(press(Qt::Key_Tab), TabOrder::members(rows[1]).front());
    // Back into the first row lands on its first chip.
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), first.front());
}

}  // namespace
}  // namespace quillory
