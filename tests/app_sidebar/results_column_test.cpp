// The results column: its rows, the selection they make and show, "Show earlier matches", and
// the scrolling that follows the selection.
#include "app/model/app_model.h"
#include "app/views/workspace/results/result_row.h"
#include "app/views/workspace/results/result_rows.h"
#include "app/views/workspace/results/results_column.h"
#include "app/views/workspace/workspace_state.h"
#include "listed_library.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QListView>
#include <QScrollBar>
#include <QtTest/QTest>


namespace quillory {
namespace {

class ResultsColumnTest : public testing::ViewTest {};

using ShownColumn = testing::Shown<ResultsColumn>;
constexpr QSize tallColumn(242, 700);

// The sample history searched for "sample", in a shown column.
struct SampleSearch {
    SampleSearch() {
        demo.model().setQuery(QStringLiteral("sample"));
        demo.advance(0.18);
    }
    testing::DemoModel demo;
    ShownColumn shown{demo.model(), tallColumn};
};

void clickRow(ResultsColumn& column, int row) {
    QListView* list = column.list();
    const QRect item = list->visualRect(column.rows()->index(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
}

// Where the selected row's card stands from the middle of the column (0: centred).
int offCentre(ResultsColumn& column, int row) {
    const QRect card = column.rowLook()->cardRect(column.list()->visualRect(column.rows()->index(row)), row);
    return card.center().y() - column.list()->viewport()->height() / 2;
}

TEST_F(ResultsColumnTest, RowsSelectAndMarkTheirScreenshot) {
    SampleSearch search;
    AppModel& model = search.demo.model();
    ResultsColumn& column = search.shown.piece;
    ResultRows& rows = *column.rows();
    ASSERT_EQ(rows.rowCount(), static_cast<int>(model.memories().size()));
    ASSERT_GE(rows.rowCount(), 4);
    EXPECT_TRUE(rows.isSelected(0));
    EXPECT_FALSE(rows.showsEarlier());

    clickRow(column, 3);
    EXPECT_EQ(model.selectedID(), model.memories()[3].id);
    EXPECT_TRUE(rows.isSelected(3));
    EXPECT_FALSE(rows.isSelected(0));
    EXPECT_EQ(rows.data(rows.index(3), Qt::AccessibleTextRole).toString().left(model.memories()[3].appName.size()),
              QString::fromStdString(model.memories()[3].appName));
    testing::snapshot(&column, "results_column");
}

// The window keeps the column while it is hidden: it then holds and measures nothing.
TEST_F(ResultsColumnTest, AHiddenColumnHoldsNoRowsAndReadsTheListWhenItAppears) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    WorkspaceState state;
    ResultsColumn column(model, state);
    column.resize(242, 700);
    model.setQuery(QStringLiteral("sample"));
    demo.advance(0.18);
    EXPECT_EQ(column.rows()->rowCount(), 0);
    column.show();
    EXPECT_EQ(column.rows()->rowCount(), static_cast<int>(model.memories().size()));
    column.hide();
    EXPECT_EQ(column.rows()->rowCount(), 0);
}

TEST_F(ResultsColumnTest, PassagesAreMeasuredForTheQueryInForce) {
    SampleSearch search;
    AppModel& model = search.demo.model();
    ResultsColumn& column = search.shown.piece;
    const Memory memory = model.memories().front();
    EXPECT_EQ(column.rowLook()->passage(memory), SearchSnippet::passage(QString::fromStdString(memory.text), model.query()));
    // A new query marks anew, before its list arrives.
    model.setQuery(QStringLiteral("text"));
    EXPECT_EQ(column.rowLook()->passage(memory), SearchSnippet::passage(QString::fromStdString(memory.text), model.query()));
}

TEST_F(ResultsColumnTest, ShowEarlierMatchesEndsTheListWhileItCanGrow) {
    testing::ModelFixture fixture;
    AppModel& model = testing::startAcrossDays(fixture, 1600);
    model.setQuery(QStringLiteral("report"));
    fixture.advance(0.18);
    ShownColumn shown(model, tallColumn);
    ResultsColumn& column = shown.piece;
    ResultRows& rows = *column.rows();
    ASSERT_TRUE(model.canShowEarlier());
    ASSERT_EQ(rows.rowCount(), 1501);
    EXPECT_TRUE(rows.isEarlierRow(1500));
    EXPECT_EQ(rows.memory(1500), nullptr);

    // The last listed match selected, the row after it comes into view.
    model.setSelectedID(model.memories().back().id);
    testing::snapshot(&column, "results_column_earlier");
    clickRow(column, 1500);
    fixture.settle();
    EXPECT_EQ(model.memories().size(), 1600u);
    EXPECT_FALSE(rows.showsEarlier());
    EXPECT_EQ(rows.rowCount(), 1600);
    // The newest of the page just added is selected and brought to the middle.
    ASSERT_EQ(model.selectedID(), model.memories()[1500].id);
    EXPECT_LE(std::abs(offCentre(column, 1500)), 1);
}

TEST_F(ResultsColumnTest, TheSelectionIsCentredWhenItChangesAndOnlyThen) {
    testing::ModelFixture fixture;
    testing::plantScreenshots(fixture, 2000, 15);
    AppModel& model = testing::startListing(fixture);
    model.setQuery(QStringLiteral("report"));
    fixture.advance(0.18);
    ASSERT_EQ(model.memories().size(), 2000u);
    ShownColumn shown(model, QSize(242, 600));
    ResultsColumn& column = shown.piece;
    QScrollBar* bar = column.list()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    testing::snapshot(&column, "results_column_passages");

    for (const int row : {1200, 37, 1000}) {
        SCOPED_TRACE(row);
        model.setSelectedID(model.memories()[static_cast<std::size_t>(row)].id);
        EXPECT_LE(std::abs(offCentre(column, row)), 1);
    }
    // The last row cannot come to the middle: the list ends.
    model.setSelectedID(model.memories().back().id);
    EXPECT_EQ(bar->value(), bar->maximum());

    model.setSelectedID(model.memories()[1000].id);
    const int kept = bar->value();
    model.setSelectedID(std::nullopt);
    EXPECT_EQ(bar->value(), kept);

    // A new screenshot joins the list: the owner's place stays.
    model.setSelectedID(model.memories()[1000].id);
    const int place = bar->value();
    testing::addNewestScreenshot(fixture, model, "another report");
    ASSERT_EQ(model.memories().size(), 2001u);
    EXPECT_EQ(bar->value(), place);

    // A column that appears starts at its top, whatever was selected meanwhile.
    column.hide();
    model.setSelectedID(model.memories()[1500].id);
    column.show();
    EXPECT_EQ(bar->value(), 0);
}

}  // namespace
}  // namespace quillory
