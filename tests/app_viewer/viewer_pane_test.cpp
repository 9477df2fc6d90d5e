// The viewer pane: where the recognised text goes at each width, showing and hiding it, the
// toolbar's buttons, copying the picture, and pictures of both placements.
#include "app/look/motion.h"
#include "app/look/palette.h"
#include "app/look/toolbar_icon_button.h"
#include "app/views/pictures/stored_picture.h"
#include "app/views/pictures/viewer_image.h"
#include "app/views/workspace/viewer/page_link.h"
#include "app/views/workspace/viewer/recognized_text_pane.h"
#include "app/views/workspace/viewer/viewer_toolbar.h"
#include "app/views/workspace/workspace_view.h"
#include "viewer_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantAnimation>
#include <QtTest/QTest>

#include <filesystem>

namespace quillory {
namespace {

using testing::ViewerTest;

constexpr qreal toolbarHeight = 54;
constexpr qreal paneHeight = 600;

// One row of the layout table, for one pane width. Below 720 the text sits under the picture: at
// 719 the picture is 600 - 54 - 161 = 385 high, the toolbar fills 385 to 439, and the text starts
// at 439 and is 145 high. From 720 the text sits beside the picture and is 0.3 of the width, kept
// between 260 and 360. At 720 that is 216, which becomes 260, so the picture is 720 - 260 - 16 =
// 444 wide. At 1000 it is 300. At 1200 it is 360.
struct Placement {
    // The pane width that the row checks.
    qreal width;
    // Where the text goes at that width.
    ViewerPane::Placement placement;
    // The expected picture rectangle with the text fully shown.
    QRectF picture;
    // The expected text rectangle, inset 2 above and below when it is beside the picture.
    QRectF text;
};

// The text at 719 goes under the picture; from 720 beside it, 0.3 of the width between 260
// and 360, 16 from the picture.
const Placement placements[] = {
    {719, ViewerPane::Placement::below, QRectF(0, 0, 719, paneHeight - toolbarHeight - 161),
     QRectF(0, paneHeight - 161, 719, 145)},
    {720, ViewerPane::Placement::beside, QRectF(0, 0, 720 - 260 - 16, paneHeight - toolbarHeight),
     QRectF(720 - 260, 2, 260, paneHeight - toolbarHeight - 4)},
    {1000, ViewerPane::Placement::beside, QRectF(0, 0, 1000 - 300 - 16, paneHeight - toolbarHeight),
     QRectF(1000 - 300, 2, 300, paneHeight - toolbarHeight - 4)},
    {1200, ViewerPane::Placement::beside, QRectF(0, 0, 1200 - 360 - 16, paneHeight - toolbarHeight),
     QRectF(1200 - 360, 2, 360, paneHeight - toolbarHeight - 4)},
};

// Checks the static layout functions without any widget. The third argument to geometry is 1 for
// the text fully shown and 0 for the text hidden.
TEST(ViewerGeometry, TheTextGoesUnderThePictureBelow720AndBesideItFrom720) {
    for (const Placement& expected : placements) {
        // Tags every failure in the loop with the width it came from.
        SCOPED_TRACE(expected.width);
        EXPECT_EQ(ViewerPane::placement(expected.width), expected.placement);
        const ViewerPane::Geometry parts = ViewerPane::geometry(QSizeF(expected.width, paneHeight), toolbarHeight, 1);
        EXPECT_EQ(parts.picture, expected.picture);
        ASSERT_TRUE(parts.text);
        EXPECT_EQ(*parts.text, expected.text);
        // In both placements the toolbar spans the full width right under the picture. At 719 it
        // starts at y 385.
        EXPECT_EQ(parts.toolbar, QRectF(0, expected.picture.height(), expected.width, toolbarHeight));

        const ViewerPane::Geometry hidden = ViewerPane::geometry(QSizeF(expected.width, paneHeight), toolbarHeight, 0);
        // With the text hidden, the picture takes everything above the toolbar: 600 - 54 = 546.
        EXPECT_EQ(hidden.picture, QRectF(0, 0, expected.width, paneHeight - toolbarHeight)) << "no gap is left";
        EXPECT_FALSE(hidden.text);
    }
}

// Text is turned on before the loop, so each resize lays out the shown text at that width.
TEST_F(ViewerTest, ThePaneLaysItselfOutFromItsWidth) {
    state_.setShowText(true);
    for (const Placement& expected : placements) {
        SCOPED_TRACE(expected.width);
        pane().resize(int(expected.width), int(paneHeight));
        // Widget geometry is in whole pixels, so it is widened to QRectF to compare with the
        // table.
        EXPECT_EQ(QRectF(pane().image()->geometry()), expected.picture);
        EXPECT_TRUE(pane().textPane()->isVisible());
        EXPECT_EQ(QRectF(pane().textPane()->geometry()), expected.text);
        EXPECT_EQ(pane().toolbar()->geometry().top(), int(expected.picture.height()));
    }
    // The last resize in the loop was to 1200, so once the text is hidden the picture fills that
    // whole width.
    state_.setShowText(false);
    EXPECT_FALSE(pane().textPane()->isVisible());
    EXPECT_EQ(pane().image()->width(), 1200);
}

// The text starts hidden, so the first click shows it and the second hides it. The help text and
// the tint change each time.
TEST_F(ViewerTest, TheTextButtonTogglesTheTextItsHelpAndItsTint) {
    ToolbarIconButton* button = pane().toolbar()->textButton();
    EXPECT_EQ(button->help(), QStringLiteral("Show recognized text"));
    EXPECT_EQ(button->symbolColor(), Palette::primary());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(state_.showText());
    EXPECT_TRUE(pane().textPane()->isVisible());
    EXPECT_EQ(button->help(), QStringLiteral("Hide recognized text"));
    EXPECT_EQ(button->symbolColor(), Palette::accent());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(state_.showText());
    EXPECT_FALSE(pane().textPane()->isVisible());
    EXPECT_EQ(button->help(), QStringLiteral("Show recognized text"));
}

// Drives the slide by hand with setCurrentTime, so the test does not depend on real time.
TEST_F(ViewerTest, TheTextSlidesInOverItsTimeUnlessMotionIsReduced) {
    // At width 1000 the text is beside the picture and takes 300 + 16 = 316 from the picture's
    // width.
    pane().resize(1000, int(paneHeight));
    // Motion must be on for showing the text to start the animation instead of jumping.
    Motion::setReduced(false);
    state_.setShowText(true);
    QVariantAnimation* slide = pane().slide();
    ASSERT_EQ(slide->state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide->duration(), 180);
    // At 90 of 180 ms, ease-out should have covered more than half the distance.
    slide->setCurrentTime(90);
    EXPECT_GT(pane().textShown(), 0.5) << "ease-out: more than half the way at half the time";
    EXPECT_LT(pane().textShown(), 1);
    EXPECT_FALSE(pane().textPane()->isVisible()) << "its picture stands in while it slides";
    // While the text slides in, the picture narrows from 1000 toward 684 but has not reached it
    // yet.
    EXPECT_GT(pane().image()->width(), 1000 - 316);
    EXPECT_LT(pane().image()->width(), 1000);
    slide->setCurrentTime(180);
    EXPECT_EQ(pane().textShown(), 1);
    EXPECT_TRUE(pane().textPane()->isVisible());
    EXPECT_EQ(pane().image()->width(), 1000 - 316);

    // Hiding the text runs the same animation. Moving it to 180 ends the slide at zero.
    state_.setShowText(false);
    slide->setCurrentTime(180);
    EXPECT_EQ(pane().textShown(), 0);
    EXPECT_FALSE(pane().textPane()->isVisible());

    // With reduced motion, showing the text does not animate. The text is visible at once.
    Motion::setReduced(true);
    state_.setShowText(true);
    EXPECT_NE(slide->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(pane().textPane()->isVisible());
}

// The reference picture is decoded from the stored file, and the clipboard is compared with it by
// size and centre pixel.
TEST_F(ViewerTest, CopyPutsTheDecodedPictureOnTheClipboardOrLeavesItAlone) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A text marker, so the test can tell whether copying replaced the clipboard's contents.
    clipboard->setText(QStringLiteral("before"));
    QTest::mouseClick(pane().toolbar()->copyButton(), Qt::LeftButton);
    const auto url = model().imageURL();
    ASSERT_TRUE(url);
    const std::optional<QImage> picture = StoredPicture::read(*url, model().vault());
    ASSERT_TRUE(picture);
    const QImage copied = clipboard->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), picture->size());
    EXPECT_EQ(copied.pixelColor(copied.width() / 2, copied.height() / 2),
              picture->pixelColor(picture->width() / 2, picture->height() / 2));

    // A picture that is gone, or bytes that are no picture: nothing changes, nothing is said.
    for (const bool removed : {true, false}) {
        // The removed case runs first and deletes the file. The second case can then copy_file
        // into the now-empty path, which would fail if a file were still there.
        SCOPED_TRACE(removed);
        clipboard->setText(QStringLiteral("before"));
        if (removed) {
            std::filesystem::remove(*url);
        } else {
            testing::PictureFiles files;
            // Three bytes that are not a picture are written over the stored picture's path.
            std::filesystem::copy_file(files.write("broken.jpg", Bytes{1, 2, 3}), *url);
        }
        // copyImage is called directly here, not through the toolbar button.
        pane().copyImage();
        // The marker is still there, no image was placed, and the model reports no error.
        EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
        EXPECT_TRUE(clipboard->image().isNull());
        EXPECT_FALSE(model().errorMessage());
    }
}

// One case for the toolbar's step rules: the selected id, the listed ids oldest first, whether
// earlier ones can be listed, and which buttons are expected disabled.
struct Steps {
    const char* name;
    std::optional<std::string> selected;
    std::vector<std::string> oldestFirst;
    bool canShowEarlier;
    bool previousDisabled;
    bool nextDisabled;
};

// Previous is disabled when there is nowhere earlier to go, unless earlier ones can still be
// listed. Next is disabled at the newest item or with an empty list. With no selection in a
// non-empty list, both stay enabled.
TEST(ViewerNavigation, PreviousIsDisabledOnlyAtTheOldestWithNothingEarlier) {
    const Steps cases[] = {
        {"oldest, nothing earlier", "a", {"a", "b", "c"}, false, true, false},
        {"oldest, earlier ones can be listed", "a", {"a", "b", "c"}, true, false, false},
        {"in the middle", "b", {"a", "b", "c"}, false, false, false},
        {"newest", "c", {"a", "b", "c"}, true, false, true},
        {"the only one", "a", {"a"}, false, true, true},
        {"no selection, empty list", std::nullopt, {}, false, true, true},
        {"no selection, empty list, earlier ones", std::nullopt, {}, true, false, true},
        {"no selection in a list", std::nullopt, {"a", "b"}, false, false, false},
    };
    for (const Steps& step : cases) {
        SCOPED_TRACE(step.name);
        // Only the id matters to these rules, so each Memory has only its id set.
        std::vector<Memory> memories;
        for (const std::string& id : step.oldestFirst) {
            Memory memory;
            memory.id = id;
            memories.push_back(memory);
        }
        EXPECT_EQ(ViewerToolbar::previousDisabled(step.selected, memories, step.canShowEarlier), step.previousDisabled);
        EXPECT_EQ(ViewerToolbar::nextDisabled(step.selected, memories), step.nextDisabled);
    }
}

TEST_F(ViewerTest, TheNavigationButtonsFollowTheSelectionAndStep) {
    // Everything is listed, so at the oldest screenshot there is nothing earlier to fetch and
    // Previous must be disabled.
    ASSERT_FALSE(model().canShowEarlier()) << "one day is listed whole";
    const std::vector<Memory> listed = model().chronological();
    ASSERT_GE(listed.size(), 3u);
    ViewerToolbar* toolbar = pane().toolbar();
    // The selection starts at the newest screenshot, so Next is disabled.
    EXPECT_EQ(model().selectedID(), listed.back().id);
    EXPECT_TRUE(toolbar->previousButton()->isEnabled());
    EXPECT_FALSE(toolbar->nextButton()->isEnabled());

    model().setSelectedID(listed.front().id);
    EXPECT_FALSE(toolbar->previousButton()->isEnabled());
    EXPECT_TRUE(toolbar->nextButton()->isEnabled());
    // Next steps toward newer screenshots: from the oldest to the second.
    QTest::mouseClick(toolbar->nextButton(), Qt::LeftButton);
    EXPECT_EQ(model().selectedID(), listed[1].id);
    QTest::mouseClick(toolbar->previousButton(), Qt::LeftButton);
    EXPECT_EQ(model().selectedID(), listed.front().id);
    EXPECT_EQ(toolbar->previousButton()->help(), QStringLiteral("Previous screenshot · Ctrl+←"));
    EXPECT_EQ(toolbar->previousButton()->accessibleName(), QStringLiteral("Previous screenshot"));
}

TEST_F(ViewerTest, TheTimeCarriesTheDateOnlyForAllHistoryAndWhereItFits) {
    ViewerToolbar* toolbar = pane().toolbar();
    // With a day chosen, the date is already known, so the long time adds nothing.
    ASSERT_TRUE(model().day());
    EXPECT_EQ(toolbar->longTime(), toolbar->shortTime()) << "a chosen day needs no date";
    EXPECT_EQ(toolbar->shownTime(), toolbar->shortTime());

    // Choosing all history and letting the model settle makes the long form carry the date.
    model().setDay(std::nullopt);
    demo_.advance(0.18);
    const QString time = toolbar->shortTime();
    EXPECT_TRUE(time.endsWith(QStringLiteral("AM")) || time.endsWith(QStringLiteral("PM"))) << time.toStdString();
    EXPECT_EQ(time.count(QLatin1Char(':')), 2) << "hours, minutes and seconds";
    // The date comes from the demo's fixed clock.
    EXPECT_TRUE(toolbar->longTime().startsWith(QStringLiteral("Mar 5, 2026"))) << toolbar->longTime().toStdString();
    EXPECT_TRUE(toolbar->longTime().endsWith(time));
    EXPECT_EQ(toolbar->shownTime(), toolbar->longTime());

    // At 480 the long form does not fit, so the toolbar falls back to the short time and keeps the
    // delete button inside the row.
    pane().resize(480, int(paneHeight));
    EXPECT_EQ(toolbar->shownTime(), toolbar->shortTime());
    EXPECT_LE(toolbar->deleteButton()->geometry().right(), toolbar->width()) << "nothing leaves the row";
}

struct PaneShown {
    const char* title;
    const char* link;
    bool showsTitle;
    bool showsLink;
};

// A title shows when it is non-empty. A link shows only for http or https addresses. Other schemes
// and text that is not an address are hidden.
TEST_F(ViewerTest, TitleAndLinkShowOnlyWhenThereIsSomethingToOpen) {
    const PaneShown cases[] = {
        {"", "", false, false},
        {"Report", "https://example.com/report?x=1", true, true},
        {"Report", "http://example.com", true, true},
        {"Report", "not an address", true, false},
        {"Report", "javascript:alert(1)", true, false},
        {"Report", "file:///etc/passwd", true, false},
        {"Report", "apt:firefox", true, false},
    };
    // A copy of the selection, changed for each case and handed straight to the toolbar without
    // going through the model.
    Memory memory = *model().selected();
    for (const PaneShown& shown : cases) {
        SCOPED_TRACE(shown.link);
        memory.title = shown.title;
        memory.link = shown.link;
        pane().toolbar()->setMemory(memory);
        EXPECT_EQ(pane().toolbar()->showsTitle(), shown.showsTitle);
        EXPECT_EQ(pane().toolbar()->showsLink(), shown.showsLink);
    }
}

// The recorder listens for four schemes, so opening any of them would be seen. Only the https
// click may be recorded.
TEST_F(ViewerTest, TheLinkOpensWebAddressesAlone) {
    testing::OpenedAddresses opened({"http", "https", "file", "javascript"});
    Memory memory = *model().selected();
    memory.link = "https://example.com/a?b=c";
    pane().toolbar()->setMemory(memory);
    ToolbarIconButton* link = pane().toolbar()->linkButton();
    EXPECT_EQ(link->help(), QStringLiteral("Open https://example.com/a?b=c"));
    EXPECT_EQ(link->accessibleName(), QStringLiteral("Open the page this screenshot was taken from"));
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(opened.opened.size(), 1u);
    EXPECT_EQ(opened.opened[0], QUrl(QStringLiteral("https://example.com/a?b=c")));

    // These are passed to PageLink::open directly: file, javascript, empty, and https with no
    // host. The count stays at 1.
    for (const char* other : {"file:///etc/passwd", "javascript:alert(1)", "", "https://"}) PageLink::open(other);
    EXPECT_EQ(opened.opened.size(), 1u);
}

// The delete button only raises the confirmation. After settling, the count is unchanged.
TEST_F(ViewerTest, DeleteOnlyAsksAndEnlargeAsksForTheSheet) {
    const std::int64_t count = model().stats().count;
    QTest::mouseClick(pane().toolbar()->deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(state_.confirmDelete());
    demo_.settle();
    EXPECT_EQ(model().stats().count, count);
    EXPECT_TRUE(pane().toolbar()->deleteButton()->isDestructive());

    QTest::mouseClick(pane().toolbar()->enlargeButton(), Qt::LeftButton);
    EXPECT_TRUE(model().showsEnlarged());
    // Enlarged is reset so the double-click that follows has a visible effect.
    model().setShowsEnlarged(false);
    // The double-click lands at the centre of the drawn picture, so it hits the picture and not
    // the margin.
    QTest::mouseDClick(pane().image(), Qt::LeftButton, {}, pane().image()->pictureRect()->center().toPoint());
    EXPECT_TRUE(model().showsEnlarged());
}

TEST_F(ViewerTest, ThePaneFollowsTheSelection) {
    const std::vector<Memory> listed = model().chronological();
    model().setSelectedID(listed.front().id);
    // Waits for the picture to load before checking which id it shows.
    testing::settlePictures();
    EXPECT_EQ(pane().image()->shownID(), listed.front().id);
    EXPECT_EQ(pane().textPane()->bodyText(), QString::fromStdString(listed.front().text));
}

// Pictures of both placements with a search highlighted, and the bare picture.
TEST_F(ViewerTest, Looks) {
    // The query highlights "sample" in the text of every snapshot that follows.
    model().setQuery(QStringLiteral("sample"));
    demo_.advance(0.18);
    testing::settlePictures();
    pane().resize(1000, 600);
    testing::snapshot(&pane(), QStringLiteral("viewer_plain"), 1);
    state_.setShowText(true);
    testing::snapshot(&pane(), QStringLiteral("viewer_text_beside"), 1);
    // 700 is below 720, so the text goes under the picture.
    pane().resize(700, 600);
    testing::snapshot(&pane(), QStringLiteral("viewer_text_below"), 1);
    pane().resize(480, 420);
    testing::snapshot(&pane(), QStringLiteral("viewer_narrowest"), 1);

    // A page of text, with a line longer than the pane and marks along the way.
    Memory memory = *model().selected();
    // The address line has no spaces, so it cannot wrap at a space.
    memory.text = "Product notes\nA little less searching. A little more remembering.\n"
                  "Capture the useful moments, then make them easy to find. The sample shows how.\n"
                  "https://example.com/a/very/long/address/that/never/breaks/at/a/space/anywhere/sample\n";
    // Twelve more lines push the text past the pane's height.
    for (int line = 1; line <= 12; ++line) memory.text += "Line " + std::to_string(line) + " of the sample page\n";
    // Set on the text pane alone, so only the recognised text changes.
    pane().textPane()->setMemory(memory);
    pane().resize(1000, 600);
    testing::snapshot(&pane(), QStringLiteral("viewer_long_text_beside"), 1);
    pane().resize(700, 600);
    testing::snapshot(&pane(), QStringLiteral("viewer_long_text_below"), 1);
}

}  // namespace
}  // namespace quillory

#include "moc_viewer_fixture.cpp"
