// The enlarged sheet: fitting, the zoom controls and their keys, a slider that shows what it
// can without changing the zoom, following the area only while fitted, and a failed load.
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/views/common/spinner.h"
#include "app/views/pictures/enlarged_sheet.h"
#include "app/views/pictures/screenshot_zoom_view.h"
#include "picture_files.h"
#include "support/app/demo_model.h"
#include "support/case_label.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace quillory {
namespace {

using quillory::testing::PrintTo;

using testing::PictureFiles;

// Every sheet in these tests shows the same ID, moment and application. Only the filename follows
// the picture under test.
Memory memoryOf(const std::string& filename) {
    Memory memory;
    memory.id = "zoomed";
    memory.timestamp = 1772716025;  // 2026-03-05 14:07:05 in Berlin
    memory.appName = "Builder";
    memory.filename = filename;
    return memory;
}

class ZoomTest : public testing::ViewTest {
protected:
    // The sheet is shown but its picture's decode is not waited for. Callers therefore see the
    // loading state until they call settlePictures.
    std::unique_ptr<ScreenshotZoomView> open(const std::filesystem::path& path) {
        auto sheet = std::make_unique<ScreenshotZoomView>(memoryOf(path.filename().string()), path, std::nullopt);
        sheet->show();
        return sheet;
    }
    // A sheet whose picture area is 960 by 560 once its picture has arrived.
    std::unique_ptr<ScreenshotZoomView> openFitted(const std::filesystem::path& path) {
        auto sheet = open(path);
        testing::settlePictures();
        // The header is everything on the sheet except the picture area, taken as the sheet height
        // less the viewport's height. Adding 560 to it makes the picture area exactly 960 by 560,
        // which the 44 percent test asserts.
        const int header = ScreenshotZoomView::sheetHeight - sheet->viewport().height();
        sheet->setFixedSize(960, 560 + header);
        // Events are processed so the layout applies the fixed size before the caller reads the
        // viewport or the fit.
        QApplication::processEvents();
        return sheet;
    }
    // Finds a button by its visible text. When none matches, it records a non-fatal failure and
    // returns nullptr.
    static QPushButton* button(ScreenshotZoomView& sheet, const QString& title) {
        for (auto* found : sheet.findChildren<QPushButton*>())
            if (found->text() == title) return found;
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }

    PictureFiles files;
};

TEST_F(ZoomTest, OpensAtOwnSizeThenFitsThePictureOnceItArrives) {
    auto sheet = open(files.jpeg("wide.jpg", 2048, 1280));
    // Before the picture arrives, the sheet has its full 960 by 630 size and shows 100%, its own
    // size.
    EXPECT_EQ(sheet->size(), QSize(960, 630));
    EXPECT_FALSE(sheet->hasImage());
    EXPECT_EQ(sheet->percentText(), QStringLiteral("100%"));
    EXPECT_TRUE(sheet->findChild<Spinner*>()->isVisible());

    testing::settlePictures();
    ASSERT_TRUE(sheet->hasImage());
    EXPECT_FALSE(sheet->findChild<Spinner*>()->isVisible());
    EXPECT_EQ(sheet->viewport().width(), 960);
    // The fit is the smaller of the two ratios. The width ratio is 960/2048 = 0.46875, and the
    // height ratio is the viewport's height over 1280.
    EXPECT_DOUBLE_EQ(sheet->fit(), std::min(960 / 2048.0, sheet->viewport().height() / 1280.0));
}

// The height decides.
TEST_F(ZoomTest, A2048By1280PictureFitsAnAreaOf960By560At44Percent) {
    // 960/2048 = 0.46875 and 560/1280 = 0.4375. The smaller one wins, so the fit is 0.4375, shown
    // rounded as 44%. An empty zoom() means fitted, and Fit is disabled because pressing it would
    // change nothing.
    auto sheet = openFitted(files.jpeg("wide.jpg", 2048, 1280));
    ASSERT_EQ(sheet->viewport(), QSize(960, 560));
    EXPECT_DOUBLE_EQ(sheet->fit(), 0.4375);
    EXPECT_EQ(sheet->percentText(), QStringLiteral("44%"));
    EXPECT_FALSE(sheet->zoom());
    EXPECT_FALSE(button(*sheet, QStringLiteral("Fit"))->isEnabled());
    EXPECT_TRUE(button(*sheet, QStringLiteral("100%"))->isEnabled());
}

TEST_F(ZoomTest, TheHeaderNamesTheApplicationAndTheMomentWithSeconds) {
    auto sheet = open(files.jpeg("wide.jpg", 2048, 1280));
    QStringList texts;
    for (auto* label : sheet->findChildren<Label*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Builder")));
    // The expected time text has a narrow no-break space (U+202F) between the seconds and PM. On
    // failure, every label's text is joined into the message.
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Mar 5, 2026, 2:07:05\u202fPM"))) << texts.join(" | ").toStdString();
    EXPECT_EQ(sheet->findChild<QSlider*>()->accessibleName(), QStringLiteral("Screenshot zoom"));
}

TEST_F(ZoomTest, AFailedLoadShowsTheUnavailableStateInsteadOfSpinning) {
    // This path is never written, so the load fails.
    auto sheet = open(files.images() / "gone.jpg");
    testing::settlePictures();
    EXPECT_FALSE(sheet->hasImage());
    EXPECT_TRUE(sheet->isUnavailable());
    EXPECT_FALSE(sheet->findChild<Spinner*>()->isVisible());

    // Nothing to zoom: the controls and keys are off and no percentage shows.
    EXPECT_EQ(sheet->percentText(), QString());
    EXPECT_FALSE(sheet->findChild<QSlider*>()->isEnabled());
    EXPECT_FALSE(button(*sheet, QStringLiteral("Fit"))->isEnabled());
    EXPECT_FALSE(button(*sheet, QStringLiteral("100%"))->isEnabled());
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    // Ctrl with =, - and 1 would otherwise zoom in, zoom out and go to own size. Here each one
    // must leave the zoom empty.
    for (const Qt::Key key : {Qt::Key_Equal, Qt::Key_Minus, Qt::Key_1}) {
        QTest::keyClick(sheet.get(), key, Qt::ControlModifier);
        EXPECT_FALSE(sheet->zoom()) << key;
    }
    // Done stays enabled so a sheet with nothing to show can still be closed.
    EXPECT_TRUE(button(*sheet, QStringLiteral("Done"))->isEnabled());
}

// from is the zoom set before the key is pressed, and to is the zoom expected after it. An empty
// value means fitted.
struct KeyCase {
    const char* name;
    std::optional<double> from;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<double> to;
};

class ZoomKeys : public ZoomTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ZoomKeys, SetTheZoom) {
    const KeyCase& row = GetParam();
    auto sheet = openFitted(files.jpeg("keys.jpg", 2048, 1280));
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    // Setting an empty zoom puts the sheet back into fitting before the key is pressed.
    sheet->setZoom(row.from);
    QTest::keyClick(sheet.get(), static_cast<Qt::Key>(row.key), row.modifiers);
    // Whether each side has a value is compared first, so the zoom is dereferenced only when a
    // number is expected.
    ASSERT_EQ(sheet->zoom().has_value(), row.to.has_value());
    if (row.to) {
        EXPECT_NEAR(*sheet->zoom(), *row.to, 1e-9);
    }
    // No shortcut in this table may close the sheet.
    EXPECT_TRUE(sheet->isVisible());
}

// Zooming in multiplies by 1.25 and zooming out by 0.8, kept within 0.1 to 3.0. For example, 2.9 ×
// 1.25 = 3.625 becomes 3.0, 0.11 × 0.8 = 0.088 becomes 0.1, and from the fit 0.4375 × 1.25 =
// 0.546875. Plus zooms in with Shift and without it.
INSTANTIATE_TEST_SUITE_P(
    Shortcuts, ZoomKeys,
    ::testing::Values(KeyCase{"FitFromAZoom", 2.0, Qt::Key_0, Qt::ControlModifier, std::nullopt},
                      KeyCase{"FitWhileFittedStaysFitted", std::nullopt, Qt::Key_0, Qt::ControlModifier, std::nullopt},
                      KeyCase{"OwnSize", std::nullopt, Qt::Key_1, Qt::ControlModifier, 1.0},
                      KeyCase{"OwnSizeAtOwnSize", 1.0, Qt::Key_1, Qt::ControlModifier, 1.0},
                      KeyCase{"InWithEquals", 1.0, Qt::Key_Equal, Qt::ControlModifier, 1.25},
                      KeyCase{"InWithPlus", 1.0, Qt::Key_Plus, Qt::ControlModifier, 1.25},
                      KeyCase{"InWithShiftedPlus", 1.0, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1.25},
                      KeyCase{"InFromTheFit", std::nullopt, Qt::Key_Equal, Qt::ControlModifier, 0.4375 * 1.25},
                      KeyCase{"InStopsAtThree", 2.9, Qt::Key_Equal, Qt::ControlModifier, 3.0},
                      KeyCase{"InAtThreeStaysThree", 3.0, Qt::Key_Equal, Qt::ControlModifier, 3.0},
                      KeyCase{"Out", 1.0, Qt::Key_Minus, Qt::ControlModifier, 0.8},
                      KeyCase{"OutStopsAtATenth", 0.11, Qt::Key_Minus, Qt::ControlModifier, 0.1},
                      KeyCase{"EqualsWithoutCtrlDoesNothing", 1.0, Qt::Key_Equal, Qt::NoModifier, 1.0}),
    ::testing::PrintToStringParamName());

// In the dialog that hosts it, as the workspace's sheet does.
TEST_F(ZoomTest, ReturnAndDoneCloseTheSheet) {
    const auto path = files.jpeg("close.jpg", 2048, 1280);
    // Each way of closing runs against its own fresh dialog.
    for (const bool withReturn : {true, false}) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        // The sheet joins the dialog's layout, so the dialog owns and deletes it.
        auto* sheet = new ScreenshotZoomView(memoryOf("close.jpg"), path, std::nullopt);
        layout->addWidget(sheet);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // The dialog takes on the sheet's 960 by 630 size.
        EXPECT_EQ(dialog.size(), QSize(960, 630));
        QSignalSpy finished(&dialog, &QDialog::finished);
        // Away from the buttons, Return is the sheet's default action.
        sheet->findChild<QSlider*>()->setFocus();
        if (withReturn) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else button(*sheet, QStringLiteral("Done"))->click();
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(dialog.isVisible());
        // The zoom must not have become 1.0, which shows that neither way of closing also pressed
        // 100%. An empty, fitted zoom passes this check.
        EXPECT_NE(sheet->zoom(), 1.0);
    }
}

// Return presses the focused button, as everywhere on the desktop.
TEST_F(ZoomTest, ReturnPressesTheFocusedButton) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sheet = new ScreenshotZoomView(memoryOf("focused.jpg"), files.jpeg("focused.jpg", 2048, 1280), std::nullopt);
    layout->addWidget(sheet);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    // With 100% focused, Return presses that button. It must not close the dialog.
    button(*sheet, QStringLiteral("100%"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet->zoom(), 1.0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ZoomTest, TheButtonsSetTheZoomAndAreDisabledWhereTheyWouldChangeNothing) {
    auto sheet = open(files.jpeg("buttons.jpg", 2048, 1280));
    testing::settlePictures();
    // After 100% is clicked, it disables itself because pressing it again would change nothing,
    // and Fit becomes available.
    button(*sheet, QStringLiteral("100%"))->click();
    EXPECT_EQ(sheet->zoom(), 1.0);
    EXPECT_FALSE(button(*sheet, QStringLiteral("100%"))->isEnabled());
    EXPECT_TRUE(button(*sheet, QStringLiteral("Fit"))->isEnabled());
    button(*sheet, QStringLiteral("Fit"))->click();
    EXPECT_FALSE(sheet->zoom());
    EXPECT_FALSE(button(*sheet, QStringLiteral("Fit"))->isEnabled());
}

// A small picture fits at more than the slider can show: the slider shows its end, the
// percentage the truth, and nothing sets a zoom until the owner moves the slider.
TEST_F(ZoomTest, TheSliderShowsAClampedScaleWithoutChangingTheZoom) {
    // In the 960-wide area, the width decides: 960/200 = 4.8, against 560/100 = 5.6 for the
    // height. That is 480%, beyond the slider's 300% end, so the slider sits at its maximum.
    auto sheet = open(files.jpeg("small.jpg", 200, 100));
    testing::settlePictures();
    auto* slider = sheet->findChild<QSlider*>();
    EXPECT_DOUBLE_EQ(sheet->fit(), 4.8);
    EXPECT_EQ(slider->value(), slider->maximum());
    EXPECT_EQ(sheet->percentText(), QStringLiteral("480%"));
    EXPECT_FALSE(sheet->zoom());
    EXPECT_FALSE(button(*sheet, QStringLiteral("Fit"))->isEnabled());

    // Programmatic moves of the slider (each zoom change) never write the zoom back.
    sheet->setZoom(0.05);
    EXPECT_EQ(sheet->zoom(), 0.05);
    EXPECT_EQ(slider->value(), slider->minimum());
    EXPECT_EQ(sheet->percentText(), QStringLiteral("5%"));

    // triggerAction counts as a user move. One single step up from the 10% minimum gives 11%, and
    // that now becomes the zoom.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_TRUE(sheet->zoom());
    EXPECT_NEAR(*sheet->zoom(), 0.11, 1e-9);
}

// The bus reads the slider as the percentage shown: the number in percent (not the slider's
// thousandths) and the text beside it as its words, also where the slider stops at its end.
TEST_F(ZoomTest, TheSliderReadsAsThePercentageShown) {
    auto sheet = openFitted(files.jpeg("spoken.jpg", 2048, 1280));
    auto* slider = sheet->findChild<QSlider*>();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Screenshot zoom"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("44%"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("44%"));
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    // The fit of 0.4375 reads as about 44 percent, so a half-percent tolerance is allowed. The
    // range is 10 to 300 percent in steps of 1.
    EXPECT_NEAR(value->currentValue().toDouble(), 44, 0.5);
    EXPECT_NEAR(value->minimumValue().toDouble(), 10, 1e-9);
    EXPECT_NEAR(value->maximumValue().toDouble(), 300, 1e-9);
    EXPECT_NEAR(value->minimumStepSize().toDouble(), 1, 1e-9);

    // Set over the bus in percent, as a screen reader's user types it.
    value->setCurrentValue(150);
    ASSERT_TRUE(sheet->zoom());
    EXPECT_NEAR(*sheet->zoom(), 1.5, 1e-9);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("150%"));

    // A zoom of 4.8 is beyond the slider's range. The value stops at 300, while the spoken text
    // keeps the true 480%.
    sheet->setZoom(4.8);
    EXPECT_NEAR(value->currentValue().toDouble(), 300, 1e-9);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("480%"));
}

TEST_F(ZoomTest, FittedFollowsTheAreaAndAZoomDoesNot) {
    auto sheet = open(files.jpeg("resize.jpg", 2048, 1280));
    testing::settlePictures();
    auto* area = sheet->findChild<QScrollArea*>();
    // The fitted scale at the default size, kept for comparison after growing the sheet.
    const double fitted = sheet->scale();
    sheet->setFixedSize(1200, 830);
    QApplication::processEvents();
    EXPECT_EQ(sheet->viewport(), area->size());
    // While fitted, the scale is worked out again from the area's new size on each resize, as the
    // smaller of the two ratios.
    EXPECT_DOUBLE_EQ(sheet->scale(), std::min(area->width() / 2048.0, area->height() / 1280.0));
    EXPECT_GT(sheet->scale(), fitted);
    // The content widget is the picture's size times the scale, each side rounded to whole pixels.
    EXPECT_EQ(area->widget()->size(), QSize(static_cast<int>(std::lround(2048 * sheet->scale())),
                                            static_cast<int>(std::lround(1280 * sheet->scale()))));

    // A page step sets a chosen zoom. After that, shrinking back to 960 by 630 must leave both the
    // scale and the content size as they were.
    sheet->findChild<QSlider*>()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const double chosen = sheet->scale();
    sheet->setFixedSize(960, 630);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(sheet->scale(), chosen);
    EXPECT_EQ(area->widget()->size(), QSize(static_cast<int>(std::lround(2048 * chosen)),
                                            static_cast<int>(std::lround(1280 * chosen))));
}

// As the workspace window shows it: the sheet takes the view's size, shows the selected
// screenshot, and "Done" closes it and clears the model's flag.
TEST_F(ZoomTest, TheWorkspacesSheetHostsTheViewOfTheSelection) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    // The demo model comes with a selection, and the enlarged flag is set before the sheet is
    // built from the model.
    ASSERT_TRUE(model.selected());
    model.setShowsEnlarged(true);
    EnlargedSheet sheet(model, nullptr);
    sheet.show();
    // The sheet's content must be the zoom view, or the rest of the test has nothing to check.
    auto* view = qobject_cast<ScreenshotZoomView*>(sheet.content());
    ASSERT_TRUE(view);
    EXPECT_EQ(sheet.size(), QSize(960, 630));
    testing::settlePictures();
    EXPECT_TRUE(view->hasImage());
    // Done must both hide the sheet and clear the model's enlarged flag.
    button(*view, QStringLiteral("Done"))->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(model.showsEnlarged());
}

}  // namespace
}  // namespace quillory
