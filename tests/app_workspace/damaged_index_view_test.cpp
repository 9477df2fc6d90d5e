// The window over a library whose full-text index is damaged: a search that fails shows no
// list and no count as its result; the pane says the search could not be done and why, and
// offers the way back to the screenshots. Pictures of it, and of the Ask lens, which offers no
// question, in both appearances and at the smallest size, for a person to look at.
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/views/ask/ask_view.h"
#include "app/views/workspace/results/heading.h"
#include "app/views/workspace/results/results_column.h"
#include "app/views/workspace/states/empty_state.h"
#include "app/views/workspace/top_bar/search_well.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/damaged_index.h"
#include "support/qt_print.h"
#include "support/view_harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace quillory {
namespace {

class DamagedIndexViewTest : public testing::ViewTest {};

// The window over all history of six screenshots reading "make test", the index's tables
// overwritten, shown at `size` and settled.
struct WindowOverDamagedIndex {
    explicit WindowOverDamagedIndex(QSize size = WorkspaceView::openingSize) : model(start(fixture)), view(model) {
        model.setDay(std::nullopt);
        view.resize(size);
        view.show();
        fixture.advance(0.18);
    }
    static AppModel& start(testing::ModelFixture& fixture) {
        testing::fill(fixture.library(), 6);
        testing::damageSearchIndex(fixture.library());
        return fixture.start();
    }
    QString damage() const {
        return QStringLiteral("The history database is damaged (the search index). Recording is stopped so that "
                              "nothing more is written into it. 6 screenshots are on disk in %1.")
            .arg(QString::fromStdString((fixture.library() / "Images").string()));
    }

    testing::ModelFixture fixture;
    AppModel& model;
    WorkspaceView view;
};

TEST_F(DamagedIndexViewTest, AFailedSearchSaysSoInPlaceOfAList) {
    WindowOverDamagedIndex window;
    AppModel& model = window.model;
    WorkspaceView& view = window.view;
    ASSERT_EQ(model.memories().size(), 6u);

    for (const char* words : {"make", "invoice"}) {
        SCOPED_TRACE(words);
        model.setQuery(QString::fromUtf8(words));
        window.fixture.advance(0.18);
        EXPECT_FALSE(view.resultsColumn()->isVisible()) << "a list stands as the search's result";
        EXPECT_FALSE(view.heading()->count()->isVisible()) << view.heading()->count()->text().toStdString();
        ASSERT_TRUE(view.emptyState()->isVisible());
        ASSERT_TRUE(view.emptyState()->content().has_value());
        EXPECT_EQ(view.emptyState()->content()->title, QStringLiteral("The search could not be done"));
        EXPECT_EQ(view.emptyState()->content()->detail, window.damage());
        EXPECT_EQ(view.emptyState()->content()->symbol, QStringLiteral("exclamationmark.triangle"));
    }

    // The way back: the screenshots, which need no index, list again.
    QPushButton* back = view.emptyState()->actionButton();
    ASSERT_TRUE(back->isVisible());
    EXPECT_EQ(back->text(), QStringLiteral("Show all history"));
    QTest::mouseClick(back, Qt::LeftButton);
    window.fixture.advance(0.18);
    EXPECT_EQ(model.query(), QString());
    EXPECT_EQ(model.memories().size(), 6u);
    EXPECT_FALSE(view.emptyState()->isVisible());
}

// A search and Return typed over an index known to be damaged: the field takes neither, so no
// failed search stands and no screenshot is enlarged, and nothing says one was removed.
TEST_F(DamagedIndexViewTest, TypingASearchAndReturnOverAKnownDamagedIndexDoesNothing) {
    WindowOverDamagedIndex window;
    AppModel& model = window.model;
    WorkspaceView& view = window.view;
    QApplication::setActiveWindow(&view);
    view.focusSearch();
    QLineEdit* field = view.topBar()->searchWell()->field();
    ASSERT_TRUE(model.selected());
    QTest::keyClicks(field, QStringLiteral("zebra"));
    QTest::keyClick(field, Qt::Key_Return);
    window.fixture.advance(0.18);
    EXPECT_EQ(model.query(), QString());
    EXPECT_FALSE(model.listFailure());
    EXPECT_FALSE(model.showsEnlarged());
    EXPECT_EQ(view.enlargedSheet(), nullptr);
}

TEST_F(DamagedIndexViewTest, Pictures) {
    for (const QSize size : {WorkspaceView::openingSize, WorkspaceView::smallestSize}) {
        const QString at = size == WorkspaceView::smallestSize ? QStringLiteral("_smallest") : QString();
        {
            WindowOverDamagedIndex window(size);
            window.model.setQuery(QStringLiteral("invoice"));
            window.fixture.advance(0.18);
            EXPECT_EQ(testing::snapshot(&window.view, QStringLiteral("damaged_index_search") + at, 1).size(), 2);
        }
        {
            WindowOverDamagedIndex window(size);
            // No question is offered: the pane says why in place of the Ask lens.
            window.model.setLens(Lens::ask);
            window.fixture.settle();
            ASSERT_EQ(window.view.currentPane(), window.view.emptyState());
            EXPECT_EQ(window.view.emptyState()->content()->title, QStringLiteral("Questions cannot be searched"));
            EXPECT_EQ(testing::snapshot(&window.view, QStringLiteral("damaged_index_ask") + at, 1).size(), 2);
        }
    }
}

}  // namespace
}  // namespace quillory
