// The History section: the retention slider with "Remove…", the library's place and totals,
// and "Delete…".
#include "app/look/surfaces.h"
#include "app/model/app_model.h"
#include "app/settings/history_section.h"
#include "app/settings/preferences_view.h"
#include "app/settings/setting_slider.h"
#include "settings_fixture.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"

#include <QPushButton>

namespace quillory {
namespace {

using testing::DemoModel;
using testing::ModelFixture;

TEST(HistoryContents, CountsScreenshotsAndTheirSize) {
    EXPECT_EQ(HistorySection::contentsText(0, QStringLiteral("0 KB")), QStringLiteral("Empty"));
    EXPECT_EQ(HistorySection::contentsText(1, QStringLiteral("300 KB")), QStringLiteral("1 screenshot \u00b7 300 KB"));
    EXPECT_EQ(HistorySection::contentsText(1234, QStringLiteral("1.2 GB")),
              QStringLiteral("1,234 screenshots \u00b7 1.2 GB"));
}

class HistorySectionTest : public testing::ViewTest {};

HistorySection& historyOf(PreferencesView& view) {
    return *static_cast<HistorySection*>(view.sectionView(PreferencesView::Section::history));
}

TEST_F(HistorySectionTest, TheSliderShowsTheNearestRetentionAndTheStoredDays) {
    struct Case {
        const char* stored;
        int position;
        const char* shown;
    };
    const Case cases[] = {{"50", 5, "50 days"}, {"45", 4, "45 days"}, {"1", 0, "1 day"}, {"0", 9, "Forever"}};
    for (const Case& c : cases) {
        ModelFixture fixture;
        fixture.settings->values["retentionDays"] = QString::fromLatin1(c.stored);
        AppModel& model = fixture.start();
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

    testing::moveSlider(section.retentionSlider(), 3);
    EXPECT_EQ(model.retentionDays(), 14);
    EXPECT_TRUE(section.removeButton()->isEnabled());
}

TEST_F(HistorySectionTest, DeleteIsOffForAnEmptyLibrary) {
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
    ASSERT_GT(count, 1);
    EXPECT_TRUE(section.deleteButton()->isEnabled());
    EXPECT_EQ(section.deleteButton()->toolTip(), QStringLiteral("Permanently delete every screenshot and its text"));
    EXPECT_EQ(section.folderNote()->trailingLabel()->text(),
              QStringLiteral("%1 screenshots \u00b7 %2").arg(count).arg(demo.model().storageLabel()));
    EXPECT_TRUE(section.folderNote()->textLabel()->text().endsWith(QStringLiteral("/Quillory")));
}

TEST_F(HistorySectionTest, AFolderInsideTheHomeFolderIsWrittenFromTilde) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    {
        testing::ScopedEnvironment home("HOME", fixture.folder.path().string());
        EXPECT_EQ(HistorySection::folderText(model), QStringLiteral("~/Library"));
    }
    testing::ScopedEnvironment elsewhere("HOME", (fixture.folder.path() / "Lib").string());
    EXPECT_EQ(HistorySection::folderText(model), QString::fromStdString(fixture.library().string()));
}

}  // namespace
}  // namespace quillory
