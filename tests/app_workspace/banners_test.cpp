// The banners under the top bar: which show, in which order, and what their buttons do.
#include "app/look/label.h"
#include "app/look/motion.h"
#include "app/model/app_model.h"
#include "app/views/workspace/banners.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"
#include "support/view_harness.h"
#include "workspace_fixture.h"

#include <QAbstractButton>
#include <QLayout>
#include <QVariantAnimation>
#include <QtTest/QTest>


namespace quillory {
namespace {

class BannersTest : public testing::ViewTest {};

// Maps the banner's origin into window coordinates, so banners with different parents can be
// compared by height.
int top(const QWidget* banner, const QWidget* window) { return banner->mapTo(window, QPoint(0, 0)).y(); }

TEST_F(BannersTest, InDemoModeTheDemoBannerComesFirstAndTheHintNever) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    WorkspaceView view(model);
    view.show();
    demo.settle();
    // The error is set after settling, so the comparison sees it next to the demo banner.
    model.setErrorMessage(QStringLiteral("Could not delete history: disk full"));
    EXPECT_TRUE(view.demoBanner()->isVisible());
    EXPECT_FALSE(view.searchHintBanner()->isVisible());
    ASSERT_TRUE(view.errorBanner()->isVisible());
    // Forces the layout to apply now, so the positions compared below are current.
    view.layout()->activate();
    EXPECT_LT(top(view.demoBanner(), &view), top(view.errorBanner(), &view));
    EXPECT_EQ(view.errorBanner()->message()->text(), QStringLiteral("Could not delete history: disk full"));
}

// A single planted screenshot brings the search hint up on first start.
TEST_F(BannersTest, TheHintShowsAboveTheErrorUntilGotItDismissesItForGood) {
    testing::ModelFixture fixture;
    testing::plantOneScreenshot(fixture);
    AppModel& model = fixture.start();
    WorkspaceView view(model);
    view.show();
    fixture.settle();
    ASSERT_EQ(model.stats().count, 1);
    ASSERT_TRUE(view.searchHintBanner()->isVisible());
    EXPECT_FALSE(view.demoBanner()->isVisible());
    model.setErrorMessage(QStringLiteral("Capture stopped: no display"));
    view.layout()->activate();
    EXPECT_LT(top(view.searchHintBanner(), &view), top(view.errorBanner(), &view));

    // Got it records the hint as seen both in the model and in the stored settings, which is why
    // it stays dismissed.
    QTest::mouseClick(view.searchHintBanner()->gotItButton(), Qt::LeftButton);
    EXPECT_TRUE(model.hasSeenSearchHint());
    ASSERT_TRUE(fixture.settings->values.count(QStringLiteral("hasSeenSearchHint")));
    EXPECT_TRUE(fixture.settings->values.at(QStringLiteral("hasSeenSearchHint")).toBool());
    EXPECT_FALSE(view.searchHintBanner()->isVisible());
    EXPECT_TRUE(view.errorBanner()->isVisible());
}

TEST_F(BannersTest, DismissingTheErrorClearsTheMessage) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    WorkspaceView view(model);
    view.show();
    // The message contains markup, to prove that it is shown as plain text.
    model.setErrorMessage(QStringLiteral("History is unavailable: <b>locked</b>"));
    // Shown as written, never as markup.
    EXPECT_EQ(view.errorBanner()->message()->textFormat(), Qt::PlainText);
    QTest::mouseClick(view.errorBanner()->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(model.errorMessage().has_value());
    EXPECT_FALSE(view.errorBanner()->isVisible());
}

TEST_F(BannersTest, TheHintSlidesInAndOutWhenMotionIsNotReduced) {
    testing::DemoModel demo;
    SearchHintBanner banner(demo.model());
    banner.resize(800, 40);
    Motion::setReduced(false);
    banner.setShown(true);
    // The slide may still be under way, so either the widget is visible or it reports itself as
    // shown.
    EXPECT_TRUE(banner.isVisible() || banner.isShown());
    EXPECT_LT(banner.reveal(), 1.0);
    auto* slide = banner.findChild<QVariantAnimation*>();
    ASSERT_NE(slide, nullptr);
    // Jumping to the end of the animation finishes the reveal at 1.
    slide->setCurrentTime(slide->duration());
    EXPECT_EQ(banner.reveal(), 1.0);
    banner.setShown(false);
    slide->setCurrentTime(slide->duration());
    EXPECT_EQ(banner.reveal(), 0.0);
    EXPECT_TRUE(banner.isHidden());
    // Motion is left reduced once the test ends.
    Motion::setReduced(true);
}

}  // namespace
}  // namespace quillory
