// The settings window's frame: its sections and their names, the fixed pane with its sidebar
// and scrolling content, and the two confirmations that end in the model's calls.
#include "app/model/app_model.h"
#include "app/settings/history_section.h"
#include "app/settings/preferences_view.h"
#include "app/settings/section_sidebar.h"
#include "app/views/common/confirmation.h"
#include "settings_fixture.h"
#include "support/app/demo_model.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/qt_print.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace quillory {
namespace {

using Section = PreferencesView::Section;
using testing::DemoModel;

// The section names are matched case-sensitively, so "History" names nothing, and both the empty
// string and an absent name give no section. The two aliases, "capture" and "assistants", work
// only through sectionNamed: the last check shows that sectionWithRawValue refuses "capture".
TEST(PreferencesSections, AreNamedByTheirRawValuesAndTwoAliases) {
    struct Case {
        std::optional<QString> name;
        std::optional<Section> section;
    };
    const Case cases[] = {
        {QStringLiteral("general"), Section::general},
        {QStringLiteral("recording"), Section::recording},
        {QStringLiteral("capture"), Section::recording},
        {QStringLiteral("history"), Section::history},
        {QStringLiteral("privacy"), Section::privacy},
        {QStringLiteral("intelligence"), Section::intelligence},
        {QStringLiteral("assistants"), Section::intelligence},
        {QStringLiteral("History"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // value_or("none") labels each failing case in the output, so the absent-name case prints as
    // "none".
    for (const Case& c : cases) EXPECT_EQ(PreferencesView::sectionNamed(c.name), c.section) << c.name.value_or("none").toStdString();
    EXPECT_EQ(PreferencesView::sectionWithRawValue(QStringLiteral("capture")), std::nullopt);
}

// Fixture for view tests that need a shown window with keyboard focus.
class PreferencesViewTest : public testing::ViewTest {
protected:
    // Shows `view` as the active window, with the keyboard.
    static void activate(PreferencesView& view) {
        // The window must be shown before it can be made active. A fatal ASSERT here only returns
        // from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop their own test
        // too.
        view.show();
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }
};

// The word after --snapshot-settings is read with the same rules as sectionNamed. A wrongly cased
// name, a missing word and a missing option all fall back to general.
TEST_F(PreferencesViewTest, StartsAtTheSectionTheSnapshotOptionNames) {
    struct Case {
        QStringList arguments;
        Section section;
    };
    const Case cases[] = {
        {{"--snapshot-settings", "capture"}, Section::recording},
        {{"--snapshot-settings", "assistants"}, Section::intelligence},
        {{"--snapshot-settings", "history"}, Section::history},
        {{"--snapshot-settings", "History"}, Section::general},
        {{"--snapshot-settings"}, Section::general},
        {{}, Section::general},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh model from its arguments, because the view reads its starting
        // section when it is constructed.
        DemoModel demo(c.arguments);
        PreferencesView view(demo.model());
        EXPECT_EQ(view.section(), c.section) << c.arguments.join(' ').toStdString();
        // The sidebar's selection, the heading and the visible section view must all agree with
        // the starting section, and exactly one section view is visible.
        EXPECT_EQ(view.sidebar()->selected(), c.section);
        EXPECT_EQ(view.heading()->text(), PreferencesView::title(c.section));
        for (const Section each : PreferencesView::allSections())
            EXPECT_EQ(view.sectionView(each)->isVisibleTo(&view), each == c.section);
    }
}

TEST_F(PreferencesViewTest, ThePaneKeepsItsSizeAndTheLongSectionsScroll) {
    DemoModel demo;
    PreferencesView view(demo.model());
    view.show();
    // The sidebar must have five rows, one per section.
    EXPECT_EQ(view.sidebar()->count(), 5);
    for (const Section section : PreferencesView::allSections()) {
        // The sidebar's rows are in the order of the Section values, so a section's number is its
        // row index. Two Down presses from general land on history, and row 3 is privacy.
        view.sidebar()->setCurrentRow(static_cast<int>(section));
        EXPECT_EQ(view.section(), section);
        EXPECT_EQ(view.heading()->text(), PreferencesView::title(section));
        // The window keeps 760×580 and the sidebar column keeps 186 for every section. Content may
        // be up to 620 wide plus the panel's shadow room on each side.
        EXPECT_EQ(view.size(), QSize(760, 580));
        EXPECT_EQ(view.sidebar()->parentWidget()->width(), 186);
        EXPECT_LE(view.sectionView(section)->width(), 620 + 2 * Panel::shadowRoom());
    }
    view.setSection(Section::recording);
    // processEvents lets the layout settle, so the scroll bar's range reflects the recording
    // section's height before it is read.
    QCoreApplication::processEvents();
    QScrollBar* scroll = view.scrollArea()->verticalScrollBar();
    EXPECT_GT(scroll->maximum(), 0);
    // The scroll bar is moved to the bottom, so the next step can show that switching sections
    // resets it to 0.
    scroll->setValue(scroll->maximum());
    // Another section starts at its top.
    view.setSection(Section::privacy);
    EXPECT_EQ(scroll->value(), 0);
}

// A screen reader picks a section with its row's toggle action, which selects the row: the
// section shown follows, and toggling the chosen row again leaves it chosen.
TEST_F(PreferencesViewTest, AScreenReaderChoosesASectionByTogglingItsRow) {
    DemoModel demo;
    PreferencesView view(demo.model());
    view.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.sidebar());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    // A fatal assertion inside this lambda ends only the lambda, not the test. The checks after
    // each call still run.
    const auto toggle = [&](Section section) {
        // Row index equals the section's value, and the list has a single column, so column 0 is
        // the row's only cell.
        QAccessibleInterface* row = list->tableInterface()->cellAt(static_cast<int>(section), 0);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->actionInterface(), nullptr);
        ASSERT_TRUE(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCoreApplication::processEvents();
    };
    // The order jumps between rows that are not adjacent and ends back on the first row.
    for (const Section section : {Section::intelligence, Section::history, Section::general}) {
        SCOPED_TRACE(PreferencesView::title(section).toStdString());
        toggle(section);
        EXPECT_EQ(view.section(), section);
        EXPECT_EQ(view.heading()->text(), PreferencesView::title(section));
        EXPECT_EQ(view.sidebar()->selectedItems().size(), 1);
    }
    // Toggling the row that is already chosen must not deselect it: general stays shown and
    // exactly one item stays selected.
    toggle(Section::general);
    EXPECT_EQ(view.section(), Section::general);
    EXPECT_EQ(view.sidebar()->selectedItems().size(), 1);
}

// Escape closes the settings window wherever the focus is in it.
TEST_F(PreferencesViewTest, EscapeClosesTheWindow) {
    DemoModel demo;
    PreferencesView view(demo.model());
    ASSERT_NO_FATAL_FAILURE(activate(view));
    // Focus is placed in the sidebar, not the window itself, so Escape has to reach the window
    // from an inner widget.
    view.sidebar()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
}

// Tab runs from the section list through every control of the shown section, top to bottom,
// and round to the list; Shift+Tab walks the same stops back. No scroll area is a stop.
TEST_F(PreferencesViewTest, TabRunsFromTheListThroughTheSectionAsItReads) {
    DemoModel demo;
    PreferencesView view(demo.model());
    ASSERT_NO_FATAL_FAILURE(activate(view));
    // Sends the key to whichever widget has focus now and returns the widget that has focus
    // afterwards.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        return QApplication::focusWidget();
    };
    for (const Section section : PreferencesView::allSections()) {
        SCOPED_TRACE(PreferencesView::rawValue(section).toStdString());
        view.setSection(section);
        QCoreApplication::processEvents();
        QWidget* shown = view.sectionView(section);
        std::vector<QWidget*> controls;
        // Expected stops are widgets that accept Tab focus, are visible within the window, are
        // enabled and have no focus proxy. A widget with a proxy hands its focus to that proxy,
        // which is counted instead.
        for (QWidget* each : shown->findChildren<QWidget*>())
            if ((each->focusPolicy() & Qt::TabFocus) && each->isVisibleTo(&view) && each->isEnabled() && !each->focusProxy())
                controls.push_back(each);
        // Top to bottom as the section reads, left to right within a line.
        std::stable_sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) {
            const QPoint pa = a->mapTo(&view, QPoint()), pb = b->mapTo(&view, QPoint());
            return pa.y() + a->height() <= pb.y() || (pa.y() < pb.y() + b->height() && pa.x() < pb.x());
        });

        // Focus is set with TabFocusReason so the walk starts from the list as if it had been
        // tabbed to.
        view.sidebar()->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> visited;
        // The cap of 60 presses ends a chain that never returns to the sidebar. The check after
        // the loop then reports it.
        for (int guard = 0; guard < 60; ++guard) {
            QWidget* now = press(Qt::Key_Tab);
            if (now == view.sidebar()) break;
            ASSERT_NE(now, nullptr);
            // The sidebar itself has a viewport, like a scroll view, but the break above stops
            // before it is checked.
            EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(now), nullptr) << now->metaObject()->className();
            visited.push_back(now);
        }
        EXPECT_EQ(QApplication::focusWidget(), view.sidebar()) << "Tab comes round to the list";
        EXPECT_EQ(visited, controls);
        // Shift+Tab must visit the recorded stops in reverse order and then land on the sidebar
        // again.
        for (auto back = visited.rbegin(); back != visited.rend(); ++back) EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), *back);
        EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), view.sidebar());
    }
}

// The arrow keys in the section list choose the section above or below, which the list reads
// as its one selected item.
TEST_F(PreferencesViewTest, TheArrowsInTheListChooseTheSection) {
    DemoModel demo;
    PreferencesView view(demo.model());
    ASSERT_NO_FATAL_FAILURE(activate(view));
    SectionSidebar* sidebar = view.sidebar();
    sidebar->setFocus(Qt::TabFocusReason);
    // Starting from general: one Down reaches recording, the second reaches history, and the Up
    // press returns to recording.
    QTest::keyClick(sidebar, Qt::Key_Down);
    QTest::keyClick(sidebar, Qt::Key_Down);
    EXPECT_EQ(view.section(), Section::history);
    QTest::keyClick(sidebar, Qt::Key_Up);
    EXPECT_EQ(view.section(), Section::recording);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sidebar);
    ASSERT_NE(list, nullptr);
    // The sidebar must be exposed to screen readers as a list with exactly one selected cell, and
    // that cell's name is the chosen section's title.
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_NE(list->tableInterface(), nullptr);
    const QList<QAccessibleInterface*> chosen = list->tableInterface()->selectedCells();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front()->text(QAccessible::Name), QStringLiteral("Recording"));
    EXPECT_TRUE(chosen.front()->state().selected);
}

TEST_F(PreferencesViewTest, OneSectionIsAlwaysChosen) {
    DemoModel demo;
    PreferencesView view(demo.model());
    view.show();
    view.setSection(Section::history);
    // A click below the rows, and a Ctrl-click on the chosen row, keep it.
    SectionSidebar* sidebar = view.sidebar();
    // The click is 4 pixels above the bottom of the viewport, below the five rows, where there is
    // no item. Ctrl-clicking row 2, history, would otherwise toggle its selection off.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, QPoint(40, sidebar->viewport()->height() - 4));
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      sidebar->visualItemRect(sidebar->item(2)).center());
    EXPECT_EQ(view.section(), Section::history);
    EXPECT_EQ(sidebar->selectedItems().size(), 1);
    // A plain click on row 3 does change the section, to privacy.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(sidebar->item(3)).center());
    EXPECT_EQ(view.section(), Section::privacy);
}

class ConfirmationTest : public PreferencesViewTest {
protected:
    // demo_ is declared before view_, so the model already exists when view_ is built from it.
    // Swapping the two lines would hand the view a model that is not yet constructed.
    DemoModel demo_;
    PreferencesView view_{demo_.model()};
    AppModel& model() { return demo_.model(); }
    // The cast relies on the history section's view being a HistorySection.
    HistorySection& history() { return *static_cast<HistorySection*>(view_.sectionView(Section::history)); }
};

TEST_F(ConfirmationTest, CancelOnlyClosesEitherAlert) {
    const std::int64_t count = model().stats().count;
    // The library must not start empty; otherwise an unchanged count would prove nothing.
    ASSERT_GT(count, 0);
    view_.show();
    // The delete button sets the view's deleteAll flag, which shows the confirmation. Cancel
    // clears the flag.
    history().deleteButton()->click();
    ASSERT_TRUE(view_.deleteAll());
    Confirmation* deleteAll = view_.deleteAllConfirmation();
    EXPECT_TRUE(deleteAll->isVisible());
    EXPECT_EQ(deleteAll->windowTitle(), QStringLiteral("Delete all history?"));
    EXPECT_EQ(deleteAll->message(),
              QStringLiteral("Recording will stop. All saved screenshots and recognized text will be permanently removed."));
    EXPECT_EQ(deleteAll->actionButton()->text(), QStringLiteral("Delete All History"));
    QTest::mouseClick(deleteAll->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(view_.deleteAll());

    // The remove button raises the retention confirmation in the same way.
    history().removeButton()->click();
    ASSERT_TRUE(view_.applyRetention());
    QTest::mouseClick(view_.applyRetentionConfirmation()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(view_.applyRetention());
    // settle lets any model work that was queued finish before the count is compared.
    demo_.settle();
    EXPECT_EQ(model().stats().count, count);
}

TEST_F(ConfirmationTest, DeleteAllHistoryEmptiesTheLibrary) {
    // The flag is raised directly, without the button, and the action button confirms the
    // deletion.
    view_.setDeleteAll(true);
    QTest::mouseClick(view_.deleteAllConfirmation()->actionButton(), Qt::LeftButton);
    EXPECT_FALSE(view_.deleteAll());
    demo_.settle();
    EXPECT_EQ(model().stats().count, 0);
    // The fetch uses an empty query with a limit of 100 and must return nothing.
    EXPECT_EQ(model().store()->fetch("", std::nullopt, std::nullopt, 100, false).size(), 0u);
    EXPECT_EQ(history().folderNote()->trailingLabel()->text(), QStringLiteral("Empty"));
    EXPECT_FALSE(history().deleteButton()->isEnabled());
}

TEST_F(ConfirmationTest, RemovingExpiredHistoryEndsWithTheTotalsWithoutThem) {
    // The sample screenshots lie on today and 1, 2 and 4 days before.
    const std::int64_t count = model().stats().count;
    model().setRetentionDays(1);
    view_.setApplyRetention(true);
    EXPECT_EQ(view_.applyRetentionConfirmation()->message(),
              QStringLiteral("Screenshots older than 1 day and their text will be permanently removed."));
    QTest::mouseClick(view_.applyRetentionConfirmation()->actionButton(), Qt::LeftButton);
    EXPECT_FALSE(view_.applyRetention());
    demo_.settle();
    const std::int64_t kept = model().stats().count;
    EXPECT_LT(kept, count);
    EXPECT_GT(kept, 0);
    // The comparison with fetch assumes fewer than 100 screenshots remain, because 100 is the
    // fetch limit.
    EXPECT_EQ(static_cast<std::int64_t>(model().store()->fetch("", std::nullopt, std::nullopt, 100, false).size()), kept);
    // The folder note's trailing text begins with the number of screenshots kept.
    EXPECT_TRUE(history().folderNote()->trailingLabel()->text().startsWith(QString::number(kept)));
}

// The alert of `window` titled `title` while it is shown; none otherwise.
QDialog* shownAlert(QWidget& window, const QString& title) {
    // Hidden dialogs are skipped, so once an alert is dismissed this returns nullptr.
    for (QDialog* dialog : window.findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowTitle() == title) return dialog;
    return nullptr;
}

// What the owner confirmed in the settings window and what failed is told in front of that
// window (the main window's banner and the tray stand behind it); once read there, it is no
// longer waiting in the banner.
TEST_F(PreferencesViewTest, AFailedDeletionOrRemovalIsToldInFrontOfTheSettings) {
    struct Case {
        const char* name;
        std::function<void(testing::ModelFixture&)> prepare;
        // raise and confirmation are pointers to member functions, so one loop can drive either
        // alert.
        void (PreferencesView::*raise)(bool);
        Confirmation* (PreferencesView::*confirmation)() const;
        QString title;
        QString message;
    };
    const Case cases[] = {
        {"a picture that cannot be removed",
         [](testing::ModelFixture& fixture) {
             testing::fill(fixture.library(), 3);
             // A folder with a file in place of a picture: deleting every screenshot fails there.
             const std::filesystem::path picture = fixture.library() / "Images" / "m-1.jpg";
             std::filesystem::remove(picture);
             std::filesystem::create_directories(picture);
             std::ofstream(picture / "inside") << "x";
         },
         &PreferencesView::setDeleteAll, &PreferencesView::deleteAllConfirmation,
         QStringLiteral("Could not delete history"), QString()},
        // The alert was up before the library was found refused.
        {"a refused library",
         [](testing::ModelFixture& fixture) {
             testing::fill(fixture.library(), 3);
             // The database is hard-linked to a second path inside the fixture's folder before the
             // model starts.
             testing::hardLinkDatabase(fixture.library(), fixture.folder.path() / "Backup" / "history.sqlite");
         },
         &PreferencesView::setApplyRetention, &PreferencesView::applyRetentionConfirmation,
         QStringLiteral("Could not remove expired history"), QStringLiteral("History is unavailable.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ModelFixture fixture;
        // prepare runs before start, so the library's state is in place when the model opens it.
        c.prepare(fixture);
        AppModel& model = fixture.start();
        PreferencesView view(model);
        view.show();
        (view.*c.raise)(true);
        QTest::mouseClick((view.*c.confirmation)()->actionButton(), Qt::LeftButton);
        fixture.settle();

        ASSERT_TRUE(model.errorMessage().has_value());
        QDialog* alert = shownAlert(view, c.title);
        ASSERT_NE(alert, nullptr) << "nothing in front of the settings";
        EXPECT_TRUE(alert->isModal());
        const QStringList texts = testing::shownTexts(alert);
        // The alert must show exactly two texts, the title and then the reason. The joined texts
        // are printed if the count is wrong.
        ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
        EXPECT_EQ(texts[0], c.title);
        // The reason, without the words the title says already.
        EXPECT_TRUE(model.errorMessage()->endsWith(texts[1])) << model.errorMessage()->toStdString();
        EXPECT_FALSE(texts[1].startsWith(c.title));
        // The first case has an empty expected message, so only the second case checks the exact
        // wording of the reason.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(texts[1], c.message);
        }

        QPushButton* ok = nullptr;
        // The OK button is found by its text; if several match, the last one wins.
        for (QPushButton* button : alert->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK")) ok = button;
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(shownAlert(view, c.title), nullptr);
        // Dismissing the alert must also clear the model's error, so the main window's banner no
        // longer holds it.
        EXPECT_EQ(model.errorMessage(), std::nullopt) << "read in front of the settings";
    }
}

TEST(RetentionMessage, NamesTheDays) {
    // The message uses singular "day" for 1 and "days" for other counts, such as 30.
    EXPECT_EQ(PreferencesView::retentionMessage(1),
              QStringLiteral("Screenshots older than 1 day and their text will be permanently removed."));
    EXPECT_EQ(PreferencesView::retentionMessage(30),
              QStringLiteral("Screenshots older than 30 days and their text will be permanently removed."));
}

}  // namespace
}  // namespace quillory
