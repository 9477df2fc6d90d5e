// Pictures of the settings window for a person to look at (never compared):
// <build>/snapshots/app_settings/*.png, each section in light and dark, as the window shows
// it and, for sections taller than the window, whole.
#include "app/model/app_model.h"
#include "app/settings/application_picker.h"
#include "app/settings/excluded_app_lookup.h"
#include "app/settings/excluded_app_row.h"
#include "app/settings/preferences_view.h"
#include "app/settings/privacy_section.h"
#include "app/views/common/confirmation.h"
#include "settings_fixture.h"
#include "support/app/demo_model.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"
#include "support/scratch.h"

#include <QImageReader>

#include <algorithm>
#include <fstream>
#include <QScrollArea>

namespace quillory {
namespace {

using Section = PreferencesView::Section;
using testing::DemoModel;

class SettingsSnapshotTest : public testing::ViewTest {
protected:
    static void write(QWidget* widget, const QString& name) {
        const QStringList paths = testing::snapshot(widget, name);
        ASSERT_EQ(paths.size(), 2);
        for (const QString& path : paths) EXPECT_EQ(QImageReader(path).size(), widget->size() * 2) << path.toStdString();
    }

    // The window at a section, and the section's whole column when it scrolls. What showing
    // the section asked for (Ollama's models) has come back first.
    static void writeSection(PreferencesView& view, Section section, testing::ModelFixture& fixture) {
        view.setSection(section);
        fixture.settle();
        const QString name = PreferencesView::rawValue(section);
        write(&view, QStringLiteral("settings_") + name);
        QWidget* page = view.scrollArea()->widget();
        if (page->height() > view.scrollArea()->viewport()->height()) write(page, QStringLiteral("settings_") + name + QStringLiteral("_whole"));
    }
};

// Desktop entries for two of the sample library's exclusions; the others are not installed.
void installApplications(const std::filesystem::path& data) {
    std::filesystem::create_directories(data / "applications");
    const auto put = [&](const char* id, const char* name, const char* icon) {
        std::ofstream(data / "applications" / (std::string(id) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nIcon=" << icon << "\nExec=true\n";
    };
    // xterm comes with the test packages.
    put("org.keepassxc.KeePassXC", "KeePassXC", "/usr/share/icons/hicolor/scalable/apps/xterm-color.svg");
    put("1password", "1password", "");
}

TEST_F(SettingsSnapshotTest, EverySectionOverTheSampleLibrary) {
    testing::TempFolder folder;
    installApplications(folder.path() / "data");
    testing::ScopedEnvironment data("XDG_DATA_HOME", (folder.path() / "data").string());
    testing::ScopedEnvironment dirs("XDG_DATA_DIRS", (folder.path() / "none").string());
    DemoModel demo;
    PreferencesView view(demo.model());
    auto* privacy = static_cast<PrivacySection*>(view.sectionView(Section::privacy));
    ASSERT_TRUE(testing::spinUntil([&] {
        return std::all_of(privacy->excludedRows().begin(), privacy->excludedRows().end(),
                           [](ExcludedAppRow* row) { return row->isAnswered(); });
    }));
    for (const Section section : PreferencesView::allSections()) writeSection(view, section, demo);
    // As most screens show it: one device pixel per logical pixel.
    view.setSection(Section::privacy);
    QCoreApplication::processEvents();
    EXPECT_EQ(testing::snapshot(&view, QStringLiteral("settings_privacy_1x"), 1).size(), 2);
}

TEST_F(SettingsSnapshotTest, TheOwnersSettingsWithAWaylandSessionAndTheKeyringRefusing) {
    testing::ModelFixture fixture;
    ModelServices services = fixture.services();
    services.desktop = DesktopFound::describe(
        {SessionKind::wayland, "GNOME", nullptr, {WaylandLack::windowList, WaylandLack::screenshots}});
    fixture.screen->setUnavailable(services.desktop.offReason->toStdString());
    fixture.keys->failure = 1;
    fixture.settings->values["recordsAtLaunch"] = QStringLiteral("true");
    fixture.settings->values["skipsUnchangedScreens"] = QStringLiteral("false");
    fixture.settings->values["retentionDays"] = QStringLiteral("0");
    fixture.settings->values["excludedBundles"] = QStringList{QStringLiteral("org.keepassxc.KeePassXC")};
    AppModel& model = fixture.start(std::move(services));
    PreferencesView view(model);
    view.setSection(Section::general);
    QCoreApplication::processEvents();
    write(&view, QStringLiteral("settings_general_wayland"));
    view.setSection(Section::recording);
    QCoreApplication::processEvents();
    write(&view, QStringLiteral("settings_recording_saving_every_check"));
    view.setSection(Section::history);
    QCoreApplication::processEvents();
    write(&view, QStringLiteral("settings_history_forever"));
    view.setSection(Section::privacy);
    QCoreApplication::processEvents();
    write(view.scrollArea()->widget(), QStringLiteral("settings_privacy_unencrypted"));
}

TEST_F(SettingsSnapshotTest, TheConfirmations) {
    DemoModel demo;
    PreferencesView view(demo.model());
    view.setDeleteAll(true);
    write(view.deleteAllConfirmation(), QStringLiteral("settings_confirm_delete_all"));
    view.setDeleteAll(false);
    view.setApplyRetention(true);
    write(view.applyRetentionConfirmation(), QStringLiteral("settings_confirm_remove_expired"));
    view.setApplyRetention(false);
    view.showFailure(QStringLiteral("Could not delete history"),
                     QStringLiteral("Could not delete history: Permission denied: \u201c/home/ann/.local/share/Quillory/"
                                    "Images/m-1.jpg\u201d"));
    write(view.failureNotice(), QStringLiteral("settings_failed_delete_all"));
}

// The History section where the history cannot change: a refused library, and a damaged
// database whose list or totals can still be read; also at one device pixel per pixel.
TEST_F(SettingsSnapshotTest, TheHistorySectionWhereTheHistoryCannotChange) {
    for (const testing::CannotRecord& state : testing::statesWhereTheHistoryCannotChange()) {
        SCOPED_TRACE(state.name);
        testing::ModelFixture fixture;
        AppModel& model = testing::startIn(fixture, state);
        PreferencesView view(model);
        view.setSection(Section::history);
        fixture.settle();
        const QString name = QStringLiteral("settings_history_") + QString::fromLatin1(state.name).replace(QLatin1Char(' '), QLatin1Char('_'));
        write(&view, name);
        QWidget* page = view.scrollArea()->widget();
        if (page->height() > view.scrollArea()->viewport()->height()) write(page, name + QStringLiteral("_whole"));
        EXPECT_EQ(testing::snapshot(&view, name + QStringLiteral("_1x"), 1).size(), 2);
    }
}

}  // namespace
}  // namespace quillory
