// The enlarged screenshot and the delete confirmation the window presents.
#include "app/model/app_model.h"
#include "app/model/model_task.h"
#include "app/views/pictures/enlarged_sheet.h"
#include "app/views/pictures/screenshot_zoom_view.h"
#include "app/views/workspace/delete_confirmation.h"
#include "app/views/workspace/workspace_state.h"
#include "app/views/workspace/workspace_view.h"
#include "workspace_fixture.h"

#include <QPushButton>
#include <QtTest/QTest>

namespace quillory {
namespace {

// Every test in this fixture reads the selection with `*model().selectedID()` or shows it in the
// sheet. A failed ASSERT in SetUp stops the test body from running, so an empty selection fails
// here instead.
class SheetAndConfirmationTest : public testing::WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        ASSERT_TRUE(model().selected());
    }
};

TEST_F(SheetAndConfirmationTest, CancelOnlyClosesTheConfirmation) {
    // The selected id and the count are taken before the dialog opens, so the checks after Cancel
    // can show that nothing changed.
    const std::string selected = *model().selectedID();
    const std::int64_t count = model().stats().count;
    // Setting the flag in the workspace state is enough to make the view build the confirmation;
    // no click opens it.
    view_->state().setConfirmDelete(true);
    DeleteConfirmation* confirmation = view_->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_TRUE(confirmation->isVisible());
    EXPECT_TRUE(confirmation->isModal());
    EXPECT_EQ(confirmation->cancelButton()->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(confirmation->cancelButton(), Qt::LeftButton);
    // The demo is settled before the checks, so any work the click started has finished.
    demo_.settle();
    EXPECT_FALSE(view_->state().confirmDelete());
    // After Cancel the view drops the dialog entirely, so `deleteConfirmation()` goes back to null
    // rather than returning a hidden widget.
    EXPECT_EQ(view_->deleteConfirmation(), nullptr);
    EXPECT_EQ(model().selectedID(), selected);
    EXPECT_EQ(model().stats().count, count);
}

TEST_F(SheetAndConfirmationTest, DeleteScreenshotDeletesTheSelectedOne) {
    const std::string selected = *model().selectedID();
    const std::int64_t count = model().stats().count;
    view_->state().setConfirmDelete(true);
    QPushButton* deleteButton = view_->deleteConfirmation()->deleteButton();
    EXPECT_EQ(deleteButton->text(), QStringLiteral("Delete Screenshot"));
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    demo_.settle();
    EXPECT_FALSE(view_->state().confirmDelete());
    // A confirmed delete removes exactly one screenshot and moves the selection off the deleted
    // id.
    EXPECT_EQ(model().stats().count, count - 1);
    EXPECT_NE(model().selectedID(), selected);
    // The store is read back directly, so the check covers what was kept, not only the model's own
    // list.
    const auto listed = model().store()->fetch("", std::nullopt, std::nullopt, 100, false);
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(), [&](const Memory& m) { return m.id == selected; }));
}

// Return presses the focused button: on "Delete Screenshot" it deletes, on "Cancel" it cancels.
TEST_F(SheetAndConfirmationTest, ReturnPressesTheFocusedButtonOfTheConfirmation) {
    // Each pass reads the count again, so the delete pass expects one fewer than the count it
    // found, whatever the cancel pass left.
    for (const bool onDelete : {false, true}) {
        SCOPED_TRACE(onDelete ? "delete" : "cancel");
        const std::int64_t count = model().stats().count;
        view_->state().setConfirmDelete(true);
        DeleteConfirmation* confirmation = view_->deleteConfirmation();
        ASSERT_NE(confirmation, nullptr);
        QPushButton* focused = onDelete ? confirmation->deleteButton() : confirmation->cancelButton();
        // Return acts on whichever button holds focus, so the focus set here decides whether the
        // pass deletes or cancels.
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Return);
        demo_.settle();
        EXPECT_FALSE(view_->state().confirmDelete());
        EXPECT_EQ(model().stats().count, onDelete ? count - 1 : count);
    }
}

// Opening and closing go both ways: the model's flag builds and removes the sheet, and closing the
// sheet's window clears the flag.
TEST_F(SheetAndConfirmationTest, TheSheetIsUpExactlyWhileTheModelSaysSo) {
    model().setShowsEnlarged(true);
    EnlargedSheet* sheet = view_->enlargedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->shownID(), model().selectedID());
    EXPECT_NE(dynamic_cast<ScreenshotZoomView*>(sheet->content()), nullptr);
    model().setShowsEnlarged(false);
    demo_.settle();
    // When the flag is cleared, the sheet is destroyed, not hidden, so the accessor returns null.
    EXPECT_EQ(view_->enlargedSheet(), nullptr);

    // Closed by its window: the model hears of it.
    model().setShowsEnlarged(true);
    view_->enlargedSheet()->close();
    // This is checked straight after `close()`, without settling, so the model hears of the close
    // at once.
    EXPECT_FALSE(model().showsEnlarged());
}

TEST_F(SheetAndConfirmationTest, ASelectionThatIsRemovedTurnsTheSheetIntoItsFallbackAndReturnClosesIt) {
    // The oldest day, of one screenshot: once it is deleted, nothing else is selected.
    model().setDay(std::nullopt);
    // The demo is advanced after each day change, so `memories()` reflects the new day before it
    // is read.
    demo_.advance(0.18);
    model().setDay(model().memories().back().timestamp);
    demo_.advance(0.18);
    // The test depends on this day holding exactly one screenshot, so that deleting it leaves
    // nothing to select.
    ASSERT_EQ(model().memories().size(), 1u);
    model().setShowsEnlarged(true);
    EnlargedSheet* sheet = view_->enlargedSheet();
    ASSERT_EQ(sheet->shownID(), model().selectedID());
    // Deleting through a model task rather than the confirmation leaves the sheet open, so its
    // fallback can be seen. `settle()` then waits for the task.
    ModelTask::start([model = &model()](CancelToken) { return model->deleteSelected(); });
    demo_.settle();
    ASSERT_EQ(model().selectedID(), std::nullopt);
    EXPECT_EQ(sheet->shownID(), std::nullopt);
    EXPECT_EQ(dynamic_cast<ScreenshotZoomView*>(sheet->content()), nullptr);
    // The same sheet object stays up, with its zoom view swapped for a fallback that carries this
    // title and a Done button.
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Screenshot unavailable"));
    auto* done = sheet->content()->findChild<QPushButton*>();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    // Return is sent to the sheet itself, not to the Done button, and closing it clears the
    // model's flag.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(model().showsEnlarged());
}

// Not listed is not removed: the list read for another search, or a search that failed, has
// no screenshot to select, and the sheet goes on showing the one it showed.
TEST_F(SheetAndConfirmationTest, ASelectionThatIsOnlyNotListedAnyMoreStaysInTheSheet) {
    const std::string shown = *model().selectedID();
    model().setShowsEnlarged(true);
    EnlargedSheet* sheet = view_->enlargedSheet();
    ASSERT_EQ(sheet->shownID(), shown);
    // The query is one the demo data is expected not to match. It empties the list and clears the
    // selection without deleting anything.
    model().setQuery(QStringLiteral("zebra"));
    demo_.advance(0.18);
    ASSERT_TRUE(model().memories().empty());
    ASSERT_EQ(model().selectedID(), std::nullopt);
    // The sheet keeps its id and its zoom view, because the screenshot still exists and is only
    // unlisted.
    EXPECT_EQ(sheet->shownID(), shown);
    EXPECT_NE(dynamic_cast<ScreenshotZoomView*>(sheet->content()), nullptr);
    EXPECT_NE(sheet->windowTitle(), QStringLiteral("Screenshot unavailable"));
    EXPECT_TRUE(model().showsEnlarged());
}

}  // namespace
}  // namespace quillory
