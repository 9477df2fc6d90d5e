// The History section: the retention slider with "Remove…", the library's place and totals,
// and "Delete…".
#include "app/look/surfaces.h"
#include "app/model/app_model.h"
#include "app/settings/history_section.h"
#include "app/settings/preferences_view.h"
#include "app/settings/setting_slider.h"
#include "settings_fixture.h"
#include "support/app/demo_model.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/full_disk.h"
#include "support/qt_print.h"

#include <QPushButton>

namespace quillory {
namespace {

using testing::DemoModel;
using testing::ModelFixture;

// contentsText takes a count and an already formatted size. Zero reads Empty whatever the size,
// one is singular, and larger counts get thousands separators, 1234 becoming 1,234, joined to the
// size by a middle dot.
TEST(HistoryContents, CountsScreenshotsAndTheirSize) {
    EXPECT_EQ(HistorySection::contentsText(0, QStringLiteral("0 KB")), QStringLiteral("Empty"));
    EXPECT_EQ(HistorySection::contentsText(1, QStringLiteral("300 KB")), QStringLiteral("1 screenshot \u00b7 300 KB"));
    EXPECT_EQ(HistorySection::contentsText(1234, QStringLiteral("1.2 GB")),
              QStringLiteral("1,234 screenshots \u00b7 1.2 GB"));
}

class HistorySectionTest : public testing::ViewTest {};

// Takes the History section from a whole PreferencesView, so it is built as the window builds it;
// the cast assumes sectionView returns that section's widget.
HistorySection& historyOf(PreferencesView& view) {
    return *static_cast<HistorySection*>(view.sectionView(PreferencesView::Section::history));
}

TEST_F(HistorySectionTest, TheSliderShowsTheNearestRetentionAndTheStoredDays) {
    struct Case {
        const char* stored;
        int position;
        const char* shown;
    };
    // Each case stores a retention in days and expects a slider position and label: 50 goes to 5,
    // 45 to 4, 1 to 0, and a stored 0 to 9, the last position, which reads Forever.
    const Case cases[] = {{"50", 5, "50 days"}, {"45", 4, "45 days"}, {"1", 0, "1 day"}, {"0", 9, "Forever"}};
    for (const Case& c : cases) {
        // A fresh fixture for each case, so one stored value never carries into the next.
        ModelFixture fixture;
        fixture.settings->values["retentionDays"] = QString::fromLatin1(c.stored);
        AppModel& model = fixture.start();
        // Writes are counted after start, so the check at the end shows that building the view and
        // placing the slider writes no setting.
        const int writes = fixture.settings->changes;
        PreferencesView view(model);
        HistorySection& section = historyOf(view);
        EXPECT_EQ(section.retentionSlider()->value(), c.position) << c.stored;
        EXPECT_EQ(section.retentionRow()->value(), QLatin1String(c.shown)) << c.stored;
        EXPECT_EQ(section.retentionSlider()->valueText(), QLatin1String(c.shown)) << c.stored;
        EXPECT_EQ(section.removeButton()->toolTip(), QStringLiteral("Remove screenshots older than %1 now").arg(QLatin1String(c.shown)));
        EXPECT_EQ(fixture.settings->changes, writes) << c.stored;
    }
}

TEST_F(HistorySectionTest, RemoveIsOffWhileScreenshotsAreKeptForever) {
    ModelFixture fixture;
    // Seven days is stored so that Remove starts on and moving to position 9 is a real change.
    fixture.settings->values["retentionDays"] = QStringLiteral("7");
    AppModel& model = fixture.start();
    PreferencesView view(model);
    HistorySection& section = historyOf(view);
    EXPECT_TRUE(section.removeButton()->isEnabled());

    // The last position is forever: stored as 0, and "Remove…" goes off at once.
    testing::moveSlider(section.retentionSlider(), 9);
    EXPECT_EQ(model.retentionDays(), 0);
    EXPECT_EQ(fixture.settings->values["retentionDays"].toInt(), 0);
    EXPECT_FALSE(section.removeButton()->isEnabled());
    EXPECT_EQ(section.retentionRow()->value(), QStringLiteral("Forever"));

    // Position 3 stores 14 days, and leaving forever turns Remove back on.
    testing::moveSlider(section.retentionSlider(), 3);
    EXPECT_EQ(model.retentionDays(), 14);
    EXPECT_TRUE(section.removeButton()->isEnabled());
}

TEST_F(HistorySectionTest, DeleteIsOffForAnEmptyLibrary) {
    // This demo starts with an empty library, so Delete stays off and the totals read Empty.
    DemoModel empty({QStringLiteral("--snapshot-first-run"), QStringLiteral("permission")});
    PreferencesView emptyView(empty.model());
    EXPECT_EQ(empty.model().stats().count, 0);
    EXPECT_FALSE(historyOf(emptyView).deleteButton()->isEnabled());
    EXPECT_EQ(historyOf(emptyView).folderNote()->trailingLabel()->text(), QStringLiteral("Empty"));
}

TEST_F(HistorySectionTest, TheLibraryShowsItsPlaceAndTotals) {
    DemoModel demo;
    PreferencesView view(demo.model());
    HistorySection& section = historyOf(view);
    const std::int64_t count = demo.model().stats().count;
    // More than one screenshot, so the plural wording is the one checked against the totals.
    ASSERT_GT(count, 1);
    EXPECT_TRUE(section.deleteButton()->isEnabled());
    EXPECT_EQ(section.deleteButton()->toolTip(), QStringLiteral("Permanently delete every screenshot and its text"));
    EXPECT_EQ(section.folderNote()->trailingLabel()->text(),
              QStringLiteral("%1 screenshots \u00b7 %2").arg(count).arg(demo.model().storageLabel()));
    // The library place must end in a Quillory folder; only that ending is compared.
    EXPECT_TRUE(section.folderNote()->textLabel()->text().endsWith(QStringLiteral("/Quillory")));
}

// Where the history cannot change (its library refused, its database damaged), the section
// offers neither removal nor deletion and says why beside each; the library is never called
// "Empty" beside the screenshots on disk: its place says what is wrong in full, and its folder
// can still be shown.
TEST_F(HistorySectionTest, WhereTheHistoryCannotChangeNothingThatWouldChangeItIsOfferedAndEachSaysWhy) {
    // Each state where the history cannot change gets a fresh fixture; SCOPED_TRACE names the
    // state in any failure.
    for (const testing::CannotRecord& state : testing::statesWhereTheHistoryCannotChange()) {
        SCOPED_TRACE(state.name);
        ModelFixture fixture;
        // A finite retention is stored so that Remove being off comes from the state, not from
        // keeping screenshots forever.
        fixture.settings->values["retentionDays"] = QStringLiteral("7");
        AppModel& model = testing::startIn(fixture, state);
        PreferencesView view(model);
        view.setSection(PreferencesView::Section::history);
        view.show();
        // Showing the view and settling lets the model reach the state before the section is read.
        fixture.settle();
        HistorySection& section = historyOf(view);

        EXPECT_FALSE(section.removeButton()->isEnabled());
        EXPECT_EQ(section.removeButton()->toolTip(), state.reason);
        EXPECT_EQ(section.removeButton()->accessibleDescription(), state.reason);
        // The removal row's subtitle appears only in trouble; over a working library it stays
        // hidden, as a later test checks.
        EXPECT_TRUE(section.removeRow()->subtitleLabel()->isVisible());
        EXPECT_EQ(section.removeRow()->subtitleLabel()->text(), state.reason + QStringLiteral(" Nothing can be removed from it."));
        // Nothing expires while recording cannot start, and nothing here lets it start again:
        // the note under the retention promises no removal.
        ASSERT_TRUE(section.keepingPanel()->noteLabel());
        EXPECT_TRUE(section.keepingPanel()->noteLabel()->isVisible());
        EXPECT_EQ(section.keepingPanel()->noteLabel()->text(),
                  QStringLiteral("Expired screenshots are not removed from a history that cannot change."));

        EXPECT_FALSE(section.deleteButton()->isEnabled());
        EXPECT_EQ(section.deleteButton()->toolTip(), state.reason);
        EXPECT_EQ(section.deleteButton()->accessibleDescription(), state.reason);
        EXPECT_EQ(section.deleteRow()->subtitleLabel()->text(), state.reason + QStringLiteral(" Nothing can be deleted from it."));

        const QString trailing = section.folderNote()->trailingLabel()->text();
        // The trailing total reads Damaged for a damaged database and Unavailable otherwise, so it
        // never reads Empty beside screenshots on disk.
        EXPECT_EQ(trailing, model.libraryDamaged() ? QStringLiteral("Damaged") : QStringLiteral("Unavailable"));
        ASSERT_TRUE(model.whyHistoryIsUnavailable().has_value());
        EXPECT_TRUE(section.troubleNote()->isVisible());
        EXPECT_EQ(section.troubleNote()->textLabel()->text(), *model.whyHistoryIsUnavailable());

        EXPECT_TRUE(section.showButton()->isEnabled()) << "the folder to mend it in";
        EXPECT_EQ(HistorySection::shownFolder(model), fixture.library());
    }
}

// A history that opens by itself once the disk has room: the note says expired screenshots go
// after the first capture from then on; once it opened, the note of a working library.
TEST_F(HistorySectionTest, WhereTheHistoryOpensOnceTheDiskHasRoomTheNoteSaysWhenExpiredScreenshotsGo) {
    testing::FullDisk disk;
    ModelFixture fixture;
    // The disk is full before start, so the library cannot open at launch, and the model marks it
    // as reopening by itself.
    disk.setFull(true);
    AppModel& model = fixture.start();
    PreferencesView view(model);
    view.setSection(PreferencesView::Section::history);
    view.show();
    fixture.settle();
    HistorySection& section = historyOf(view);
    ASSERT_TRUE(model.reopensByItself());
    EXPECT_FALSE(section.removeButton()->isEnabled());
    EXPECT_EQ(section.keepingPanel()->noteLabel()->text(),
              QStringLiteral("Expired screenshots are removed after the first capture once recording can start again."));

    disk.setFull(false);
    // Once the disk has room, advancing the fixture by 5 gives the model its chance to reopen. The
    // note then equals the working library's keepingNote() and the trouble note hides.
    fixture.advance(5);
    ASSERT_EQ(model.libraryState(), AppModel::LibraryState::open);
    EXPECT_EQ(section.keepingPanel()->noteLabel()->text(), HistorySection::keepingNote());
    EXPECT_FALSE(section.troubleNote()->isVisible());
}

// The same section over a library that works: the rows say what they do, and nothing of the
// trouble shows.
TEST_F(HistorySectionTest, AWorkingLibrarySaysNothingOfTrouble) {
    // The demo model's library works, so no trouble shows and the rows carry their usual texts.
    DemoModel demo;
    PreferencesView view(demo.model());
    view.setSection(PreferencesView::Section::history);
    view.show();
    demo.settle();
    HistorySection& section = historyOf(view);
    EXPECT_TRUE(section.removeButton()->isEnabled());
    EXPECT_FALSE(section.removeRow()->subtitleLabel()->isVisible());
    EXPECT_EQ(section.keepingPanel()->noteLabel()->text(),
              QStringLiteral("Expired screenshots and their text are removed after the next capture."));
    EXPECT_EQ(section.deleteRow()->subtitleLabel()->text(), HistorySection::deleteSubtitle());
    EXPECT_FALSE(section.troubleNote()->isVisible());
    // A working Delete has an empty accessible description, unlike the trouble states, where it
    // carries the reason.
    EXPECT_EQ(section.deleteButton()->accessibleDescription(), QString());
}

TEST_F(HistorySectionTest, AFolderInsideTheHomeFolderIsWrittenFromTilde) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    {
        testing::ScopedEnvironment home("HOME", fixture.folder.path().string());
        // With HOME at the scratch folder, a library in its Library subfolder is written from a
        // tilde.
        EXPECT_EQ(HistorySection::folderText(model), QStringLiteral("~/Library"));
    }
    // HOME at folder/Lib is a prefix of folder/Library only as text, not as a folder. The path
    // must then be shown in full, so the tilde form needs a whole-folder match.
    testing::ScopedEnvironment elsewhere("HOME", (fixture.folder.path() / "Lib").string());
    EXPECT_EQ(HistorySection::folderText(model), QString::fromStdString(fixture.library().string()));
}

}  // namespace
}  // namespace quillory
