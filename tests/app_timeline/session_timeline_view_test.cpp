// The session list: which stretch holds a moment, the separators above its rows, how it keeps
// the selection's stretch in the middle, the spinner of the first grouping, and the rows and
// pictures it builds only near the screen.
#include "app/look/motion.h"
#include "app/model/app_model.h"
#include "app/views/common/spinner.h"
#include "app/views/pictures/thumbnail_cache.h"
#include "app/views/timeline/session_card.h"
#include "app/views/timeline/session_column.h"
#include "app/views/timeline/session_row.h"
#include "app/views/timeline/session_row_screenshots.h"
#include "app/views/timeline/session_separators.h"
#include "app/views/timeline/session_timeline_view.h"
#include "app/views/workspace/workspace_view.h"
#include "busy_day.h"
#include "stretches.h"
#include "support/view_harness.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QtTest/QTest>

namespace quillory {
namespace {

using testing::stretch;

TEST(SessionHolding, TheFirstStretchThatHoldsTheMomentBothEndsIncluded) {
    const std::vector<Session> sessions = {stretch(100, 200, 2), stretch(200, 300, 2), stretch(400, 400, 1)};
    const std::pair<double, int> cases[] = {
        {99, -1}, {100, 0}, {150, 0},
        // The end of one stretch and the start of the next: the earlier one.
        {200, 0}, {250, 1}, {300, 1}, {350, -1}, {400, 2}, {401, -1},
    };
    for (const auto& [moment, index] : cases) {
        SCOPED_TRACE(moment);
        const Session* found = SessionTimelineView::session(sessions, moment);
        EXPECT_EQ(found, index < 0 ? nullptr : &sessions[static_cast<std::size_t>(index)]);
    }
    EXPECT_EQ(SessionTimelineView::session({}, 100), nullptr);
}

TEST(SessionSeparators, Wording) {
    struct Case {
        double gap;
        bool continuing;
        const char* label;
        const char* spoken;
    };
    const Case cases[] = {
        {0, false, "under a minute away", "Away for under a minute"},
        {-20, false, "under a minute away", "Away for under a minute"},
        {300, false, "5 min away", "Away for 5 min"},
        {5400, false, "1 h 30 min away", "Away for 1 h 30 min"},
        {0, true, "still going", "Still going"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SessionBreak::label(c.gap, c.continuing), QString::fromUtf8(c.label));
        EXPECT_EQ(SessionBreak::spokenLabel(c.gap, c.continuing), QString::fromUtf8(c.spoken));
    }
    const double now = testing::thursday(18, 30);
    EXPECT_EQ(DayHeader::name(testing::thursday(0, 0), now), QStringLiteral("Today"));
    EXPECT_EQ(DayHeader::name(testing::thursday(23, 59), now), QStringLiteral("Today"));
    EXPECT_EQ(DayHeader::name(testing::thursday(9, 0) - 86'400, now), QStringLiteral("Yesterday"));
    EXPECT_EQ(DayHeader::name(testing::thursday(9, 0) - 2 * 86'400, now), QStringLiteral("Tuesday, March 3"));
}

class SessionTimelineViewTest : public testing::ViewTest {
protected:
    // The busy day in the timeline lens, the list shown in a view of `height`.
    SessionTimelineView& open(int height) {
        testing::plantBusyDay(fixture_);
        fixture_.settings->values["lens"] = QStringLiteral("timeline");
        AppModel& model = fixture_.start();
        model.workspaceAppeared();
        fixture_.settle();
        view_ = std::make_unique<SessionTimelineView>(model);
        view_->resize(1016, height);
        view_->show();
        fixture_.settle();
        return *view_;
    }

    AppModel& model() { return fixture_.model(); }
    QScrollBar* bar() const { return view_->scrollArea()->verticalScrollBar(); }
    // How far the middle of the stretch's row lies from the middle of the visible area.
    int offCentre(const Session& session) const {
        const QRect row = *view_->column()->rowRect(session.id);
        return (row.top() + row.height() / 2 - bar()->value()) - view_->scrollArea()->viewport()->height() / 2;
    }
    // A screenshot of the stretch at `index`, not its first.
    std::string inside(std::size_t index, std::size_t memory = 1) {
        return fixture_.model().sessions().at(index).memories.at(memory).id;
    }

    // Declared after the fixture: the view goes before the model.
    testing::ModelFixture fixture_;
    std::unique_ptr<SessionTimelineView> view_;
};

TEST_F(SessionTimelineViewTest, WithADayChosenBreaksStandBetweenStretchesAndNoHeaders) {
    SessionTimelineView& view = open(4000);
    ASSERT_TRUE(model().day().has_value());
    EXPECT_FALSE(view.showsDays());
    const AppModel::Sessions& sessions = model().sessions();
    ASSERT_EQ(sessions.size(), 8u) << "seven stretches today, one of them cut in two";
    const auto separators = view.column()->builtSeparators();
    ASSERT_EQ(separators.size(), sessions.size() - 1) << "none above the first row";
    EXPECT_LT(separators.front()->y(), view.column()->rowRect(sessions[1].id)->top());
    for (std::size_t i = 1; i < sessions.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* pause = qobject_cast<SessionBreak*>(separators[i - 1]);
        ASSERT_NE(pause, nullptr);
        EXPECT_EQ(pause->isContinuing(), sessions[i].continues);
        EXPECT_EQ(pause->text(), SessionBreak::label(sessions[i].start - sessions[i - 1].end, sessions[i].continues));
    }
    // The day's second stretch runs over an hour: the grouping cut it, and the rest carries on.
    EXPECT_EQ(qobject_cast<SessionBreak*>(separators[1])->text(), QStringLiteral("still going"));
    EXPECT_EQ(qobject_cast<SessionBreak*>(separators[0])->text(), QStringLiteral("15 min away"));
    EXPECT_EQ(qobject_cast<SessionBreak*>(separators[0])->accessibleName(), QStringLiteral("Away for 15 min"));
}

TEST_F(SessionTimelineViewTest, AcrossDaysEachDayOpensWithAHeader) {
    SessionTimelineView& view = open(5000);
    model().setDay(std::nullopt);
    fixture_.advance(0.18);
    fixture_.settle();
    EXPECT_TRUE(view.showsDays());
    const AppModel::Sessions& sessions = model().sessions();
    ASSERT_EQ(sessions.size(), 10u);
    const auto separators = view.column()->builtSeparators();
    ASSERT_EQ(separators.size(), sessions.size()) << "the first row opens a day too";
    const auto* yesterday = qobject_cast<DayHeader*>(separators[0]);
    ASSERT_NE(yesterday, nullptr);
    EXPECT_EQ(yesterday->text(), QStringLiteral("Yesterday"));
    EXPECT_TRUE(yesterday->isFirst());
    EXPECT_EQ(yesterday->y(), 0);
    EXPECT_EQ(yesterday->height(), DayHeader::heightFor(true));
    EXPECT_NE(qobject_cast<SessionBreak*>(separators[1]), nullptr) << "the second stretch of yesterday";
    const auto* today = qobject_cast<DayHeader*>(separators[2]);
    ASSERT_NE(today, nullptr) << "a new day: a header, not a break";
    EXPECT_EQ(today->text(), QStringLiteral("Today"));
    EXPECT_FALSE(today->isFirst());
    EXPECT_EQ(today->height(), DayHeader::heightFor(false));
    for (std::size_t i = 3; i < separators.size(); ++i) EXPECT_NE(qobject_cast<SessionBreak*>(separators[i]), nullptr);
}

TEST_F(SessionTimelineViewTest, TheSelectionsStretchIsCentredOncePerStretch) {
    SessionTimelineView& view = open(700);
    const AppModel::Sessions& sessions = model().sessions();
    // Into the sixth stretch: its row comes to the middle.
    model().setSelectedID(inside(5));
    EXPECT_EQ(offCentre(sessions[5]), 0);
    EXPECT_EQ(view.followed(), sessions[5].id);
    // The owner scrolls away; another screenshot of the same stretch scrolls nothing.
    bar()->setValue(0);
    model().setSelectedID(inside(5, 2));
    EXPECT_EQ(bar()->value(), 0);
    // Into another stretch: that one comes to the middle.
    model().setSelectedID(inside(3, 0));
    EXPECT_EQ(offCentre(sessions[3]), 0);
    const int there = bar()->value();
    // Nothing selected: nothing moves.
    model().setSelectedID(std::nullopt);
    EXPECT_EQ(bar()->value(), there);
    // The first stretch cannot come to the middle: the list stops at its top.
    model().setSelectedID(inside(0));
    EXPECT_EQ(bar()->value(), 0);
}

// A shorter or taller area (the window resized) centres the selection's stretch again at once,
// so it is never left cut off.
TEST_F(SessionTimelineViewTest, AChangeOfHeightCentresTheSelectionsStretchAgain) {
    SessionTimelineView& view = open(900);
    const AppModel::Sessions& sessions = model().sessions();
    model().setSelectedID(inside(5));
    ASSERT_EQ(offCentre(sessions[5]), 0);
    for (const int height : {300, 800}) {
        SCOPED_TRACE(height);
        view.resize(1016, height);
        QApplication::processEvents();
        EXPECT_EQ(offCentre(sessions[5]), 0);
    }
}

TEST_F(SessionTimelineViewTest, TheScrollIsEasedOverAFifthOfASecondUnlessMotionIsReduced) {
    open(700);
    Motion::setReduced(false);
    model().setSelectedID(inside(5));
    QVariantAnimation* scrolling = nullptr;
    for (QVariantAnimation* candidate : view_->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly)) {
        if (candidate->state() == QAbstractAnimation::Running) scrolling = candidate;
    }
    Motion::setReduced(true);
    ASSERT_NE(scrolling, nullptr) << "the scroll runs as an animation";
    EXPECT_EQ(scrolling->duration(), 200);
    scrolling->setCurrentTime(100);
    EXPECT_NE(offCentre(model().sessions()[5]), 0) << "half way";
    scrolling->setCurrentTime(200);
    EXPECT_EQ(offCentre(model().sessions()[5]), 0);
}

TEST_F(SessionTimelineViewTest, ARegroupedListCentresTheSelectionAgainAtOnce) {
    SessionTimelineView& view = open(700);
    // Out of the lens the stretches go; a screenshot is selected meanwhile.
    model().setLens(Lens::moments);
    EXPECT_TRUE(model().sessions().empty());
    EXPECT_FALSE(view.followed().has_value()) << "a new number of stretches forgets the last one scrolled to";
    const AppModel::Sessions before = model().sessions();
    model().setSelectedID(model().chronological().at(60).id);
    EXPECT_EQ(bar()->value(), 0) << "in no stretch: nothing to scroll to";
    // Back in the lens the grouping returns the stretches, and the list centres the selection's
    // stretch without animation, even with motion on.
    Motion::setReduced(false);
    model().setLens(Lens::timeline);
    fixture_.settle();
    Motion::setReduced(true);
    const Session* holding = view.session(model().selected()->timestamp);
    ASSERT_NE(holding, nullptr);
    EXPECT_EQ(offCentre(*holding), 0);
    EXPECT_EQ(view.followed(), holding->id);
}

TEST_F(SessionTimelineViewTest, ASpinnerTurnsWhileTheFirstGroupingRuns) {
    SessionTimelineView& view = open(700);
    model().setLens(Lens::moments);
    model().setLens(Lens::timeline);
    ASSERT_TRUE(model().isGrouping());
    ASSERT_TRUE(model().sessions().empty());
    EXPECT_TRUE(view.spinner()->isVisible());
    EXPECT_FALSE(view.showsColumn());
    fixture_.settle();
    EXPECT_FALSE(model().isGrouping());
    EXPECT_FALSE(view.spinner()->isVisible());
    EXPECT_TRUE(view.showsColumn());
    // A later grouping keeps the stretches it replaces on screen, without a spinner.
    model().setDay(std::nullopt);
    fixture_.advance(0.18);
    EXPECT_FALSE(view.spinner()->isVisible());
}

TEST_F(SessionTimelineViewTest, RowsAreBuiltNearTheScreenOnly) {
    SessionTimelineView& view = open(500);
    model().setDay(std::nullopt);
    fixture_.advance(0.18);
    fixture_.settle();
    bar()->setValue(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const AppModel::Sessions& sessions = model().sessions();
    const auto near = view.column()->builtRows();
    ASSERT_FALSE(near.empty());
    EXPECT_LT(near.size(), sessions.size());
    EXPECT_EQ(near.front()->session().id, sessions.front().id);
    // The column is as tall as every row together, built or not.
    EXPECT_GT(view.column()->contentHeight(), view.column()->rowRect(sessions.back().id)->bottom());
    bar()->setValue(bar()->maximum());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto far = view.column()->builtRows();
    EXPECT_EQ(far.back()->session().id, sessions.back().id);
    EXPECT_EQ(view.column()->row(sessions.front().id), nullptr) << "scrolled far away, the first row went";
}

// A row holding the keyboard focus that scrolls far away is let go; the focus passes on
// without pulling the list back to where it went.
TEST_F(SessionTimelineViewTest, ScrollingAwayFromTheFocusedRowStaysWhereScrolled) {
    SessionTimelineView& view = open(500);
    model().setDay(std::nullopt);
    fixture_.advance(0.18);
    fixture_.settle();
    bar()->setValue(0);
    const AppModel::Sessions& sessions = model().sessions();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    SessionRow* first = view.column()->row(sessions.front().id);
    ASSERT_NE(first, nullptr);
    first->nextInFocusChain()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->isAncestorOf(QApplication::focusWidget()));
    bar()->setValue(bar()->maximum());
    EXPECT_EQ(view.column()->row(sessions.front().id), nullptr) << "the focused row went";
    EXPECT_EQ(bar()->value(), bar()->maximum());
}

TEST_F(SessionTimelineViewTest, AThumbnailReadsItsPictureOnlyOnceOnScreen) {
    SessionTimelineView& view = open(400);
    bar()->setValue(0);
    Snapshot::render(&view, 1);
    testing::settlePictures();
    const AppModel::Sessions& sessions = model().sessions();
    // Built ahead below the screen, never painted.
    const SessionRow* below = nullptr;
    for (const SessionRow* row : view.column()->builtRows()) {
        if (row->y() > bar()->value() + view.scrollArea()->viewport()->height()) below = row;
    }
    ASSERT_NE(below, nullptr) << "a row built ahead of the scroll";
    const SessionThumbnail* unseen = below->card()->screenshots()->thumbnails().front();
    const QString key = ThumbnailCache::key(*unseen->url());
    EXPECT_FALSE(ThumbnailCache::shared().image(key).has_value());
    EXPECT_FALSE(ThumbnailCache::shared().isFetching(key));
    // On screen, the first row's pictures were read.
    const SessionThumbnail* seen = view.column()->row(sessions.front().id)->card()->screenshots()->thumbnails().front();
    EXPECT_TRUE(ThumbnailCache::shared().image(ThumbnailCache::key(*seen->url())).has_value());
}

TEST_F(SessionTimelineViewTest, InTheWindowAClickOnAThumbnailShowsItInMoments) {
    testing::plantBusyDay(fixture_);
    fixture_.settings->values["lens"] = QStringLiteral("timeline");
    AppModel& model = fixture_.start();
    WorkspaceView window(model);
    window.show();
    fixture_.settle();
    ASSERT_EQ(window.currentPane(), window.timelineView());
    SessionRow* row = window.timelineView()->column()->builtRows().front();
    SessionThumbnail* thumbnail = row->card()->screenshots()->thumbnails().back();
    const std::string chosen = thumbnail->memory().id;
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_EQ(model.selectedID(), chosen);
    EXPECT_EQ(model.lens(), Lens::moments);
    EXPECT_NE(window.currentPane(), window.timelineView());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.timelineView()->column()->builtRows().empty()) << "outside the lens there are no stretches";
}

}  // namespace
}  // namespace quillory
