// The window over a history known to be damaged from its first second offers only what still
// works: no lens offers a search or a question that the damage refuses; a failed search offers
// all history only where it can be listed; and where only the search index is damaged, a day
// without screenshots says that browsing by day still works and search by words does not.
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/views/ask/ask_invitation.h"
#include "app/views/ask/ask_view.h"
#include "app/views/workspace/states/empty_state.h"
#include "app/views/workspace/top_bar/search_well.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "app/views/workspace/viewer/viewer_pane.h"
#include "app/views/workspace/workspace_view.h"
#include "core/time/local_calendar.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/damaged_index.h"
#include "support/qt_print.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace quillory {
namespace {

class DamagedHistoryOffersTest : public testing::ViewTest {};

// Six screenshots reading "make test", a minute apart, at noon `daysAgo` days before today.
void fillDaysAgo(const testing::ModelFixture& fixture, int daysAgo) {
    testing::fill(fixture.library(), 6, Calendar().startOfDay(fixture.clock->now()) - daysAgo * 86400.0 + 12 * 3600.0);
}

struct Damage {
    const char* name;
    std::function<void(const testing::ModelFixture&)> prepare;
    // The screenshots can still be listed by day.
    bool browsable;
};

const Damage damages[] = {
    {"the list of screenshots damaged",
     [](const testing::ModelFixture& fixture) {
         testing::fill(fixture.library(), 6);
         testing::damage(fixture.library(), "memories");
     },
     false},
    {"the search index damaged",
     [](const testing::ModelFixture& fixture) {
         testing::fill(fixture.library(), 6);
         testing::damageSearchIndex(fixture.library());
     },
     true},
};

// The window over a library that `prepare` readied, shown on today and settled.
struct DamagedWindow {
    explicit DamagedWindow(const std::function<void(const testing::ModelFixture&)>& prepare)
        : model(start(fixture, prepare)), view(model) {
        view.show();
        fixture.advance(0.18);
        fixture.settle();
    }
    static AppModel& start(testing::ModelFixture& fixture,
                           const std::function<void(const testing::ModelFixture&)>& prepare) {
        prepare(fixture);
        return fixture.start();
    }
    const QLineEdit* field() const { return view.topBar()->searchWell()->field(); }
    QString fieldDescription() const {
        return QAccessible::queryAccessibleInterface(const_cast<QLineEdit*>(field()))->text(QAccessible::Description);
    }

    testing::ModelFixture fixture;
    AppModel& model;
    WorkspaceView view;
};

// The search field follows the Ask lens's: off in every lens, saying why, where the damage
// refuses every search by words; the Ask lens shows no sample question to click and says why
// no question can be asked.
TEST_F(DamagedHistoryOffersTest, NoLensOffersASearchOrAQuestionThatTheDamageRefuses) {
    for (const Damage& row : damages) {
        SCOPED_TRACE(row.name);
        DamagedWindow window(row.prepare);
        AppModel& model = window.model;
        WorkspaceView& view = window.view;
        ASSERT_TRUE(model.libraryDamaged());
        ASSERT_EQ(model.historyTrouble(), QStringLiteral("The history database is damaged."));

        for (const Lens lens : {Lens(Lens::moments), Lens(Lens::timeline), Lens(Lens::ask)}) {
            SCOPED_TRACE(lens.rawValue().toStdString());
            model.setLens(lens);
            EXPECT_FALSE(window.field()->isEnabled());
            EXPECT_EQ(window.fieldDescription(), QStringLiteral("The history database is damaged."));
        }

        ASSERT_EQ(model.lens(), Lens::ask);
        EXPECT_FALSE(view.askView()->isVisible());
        EXPECT_FALSE(view.askView()->invitation()->isVisible());
        ASSERT_EQ(view.currentPane(), view.emptyState());
        ASSERT_TRUE(view.emptyState()->content().has_value());
        if (row.browsable) {
            EXPECT_EQ(view.emptyState()->content()->title, QStringLiteral("Questions cannot be searched"));
            EXPECT_EQ(view.emptyState()->content()->detail,
                      QStringLiteral("Questions are searched by their words, and search by words does not work "
                                     "while the history database is damaged. Browsing by day still works in "
                                     "Moments and Timeline."));
        } else {
            EXPECT_EQ(view.emptyState()->content()->title, QStringLiteral("History is unavailable"));
            EXPECT_EQ(view.emptyState()->content()->detail, model.whyHistoryIsUnavailable());
        }
        EXPECT_FALSE(view.emptyState()->actionButton()->isVisible());
        EXPECT_FALSE(view.emptyState()->plainButton()->isVisible());
    }
}

// A search that failed (typed before the damage was known) offers all history only where the
// screenshots can still be listed: never a way to "History is unavailable".
TEST_F(DamagedHistoryOffersTest, AFailedSearchOffersAllHistoryOnlyWhereItCanBeListed) {
    for (const Damage& row : damages) {
        SCOPED_TRACE(row.name);
        DamagedWindow window(row.prepare);
        AppModel& model = window.model;
        WorkspaceView& view = window.view;
        model.setDay(std::nullopt);
        model.setQuery(QStringLiteral("make"));
        window.fixture.advance(0.18);
        ASSERT_EQ(view.currentPane(), view.emptyState());
        ASSERT_TRUE(view.emptyState()->content().has_value());
        EXPECT_EQ(view.emptyState()->content()->title, QStringLiteral("The search could not be done"));
        QPushButton* back = view.emptyState()->actionButton();
        EXPECT_EQ(back->isVisible(), row.browsable);
        if (!back->isVisible()) continue;
        QTest::mouseClick(back, Qt::LeftButton);
        window.fixture.advance(0.18);
        EXPECT_EQ(model.memories().size(), 6u);
        EXPECT_EQ(view.currentPane(), view.viewerPane());
    }
}

// Only the search index damaged and nothing saved today: Today and the Timeline say what still
// works (browsing by day) and what does not (search by words), and offer the latest day, whose
// moments then list.
TEST_F(DamagedHistoryOffersTest, WithOnlyTheSearchIndexDamagedAnEmptyDaySaysWhatStillWorks) {
    DamagedWindow window([](const testing::ModelFixture& fixture) {
        fillDaysAgo(fixture, 3);
        testing::damageSearchIndex(fixture.library());
    });
    AppModel& model = window.model;
    WorkspaceView& view = window.view;
    ASSERT_TRUE(model.libraryDamaged());
    for (const Lens lens : {Lens(Lens::moments), Lens(Lens::timeline)}) {
        SCOPED_TRACE(lens.rawValue().toStdString());
        model.setLens(lens);
        ASSERT_EQ(view.currentPane(), view.emptyState());
        ASSERT_TRUE(view.emptyState()->content().has_value());
        EXPECT_EQ(view.emptyState()->content()->title, QStringLiteral("Nothing was saved today"));
        EXPECT_EQ(view.emptyState()->content()->detail,
                  QStringLiteral("Browsing by day still works, but search by words does not: the history database "
                                 "is damaged."));
        EXPECT_TRUE(view.emptyState()->actionButton()->isVisible());
        EXPECT_EQ(view.emptyState()->actionButton()->text(), QStringLiteral("Go to Mar 2"));
    }
    model.setLens(Lens::moments);
    QTest::mouseClick(view.emptyState()->actionButton(), Qt::LeftButton);
    window.fixture.advance(0.18);
    EXPECT_EQ(model.memories().size(), 6u);
    EXPECT_EQ(view.currentPane(), view.viewerPane());
}

// Pictures of what these windows say, in both appearances and at the smallest size, for a
// person to look at.
TEST_F(DamagedHistoryOffersTest, Pictures) {
    for (const QSize size : {WorkspaceView::openingSize, WorkspaceView::smallestSize}) {
        const QString at = size == WorkspaceView::smallestSize ? QStringLiteral("_smallest") : QString();
        DamagedWindow window([](const testing::ModelFixture& fixture) {
            fillDaysAgo(fixture, 3);
            testing::damageSearchIndex(fixture.library());
        });
        window.view.resize(size);
        window.fixture.settle();
        EXPECT_EQ(testing::snapshot(&window.view, QStringLiteral("damaged_index_today") + at, 1).size(), 2);
        window.model.setLens(Lens::ask);
        window.fixture.settle();
        EXPECT_EQ(testing::snapshot(&window.view, QStringLiteral("damaged_index_ask_lens") + at, 1).size(), 2);
    }
}

}  // namespace
}  // namespace quillory
