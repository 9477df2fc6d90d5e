// The window over a library in trouble: the first-run steps never show over screenshots on disk
// or a library that could not be opened, and the error offers to open the library's folder; an
// unavailable history is not shown as an empty one; recording that cannot start is not offered.
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/views/workspace/banners.h"
#include "app/views/workspace/sidebar/sidebar.h"
#include "app/views/workspace/states/empty_state.h"
#include "app/views/workspace/states/first_run_view.h"
#include "app/views/ask/ask_invitation.h"
#include "app/views/ask/ask_view.h"
#include "app/views/workspace/top_bar/record_button.h"
#include "app/views/workspace/top_bar/search_well.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "app/views/workspace/viewer/viewer_pane.h"
#include "app/views/workspace/viewer/viewer_toolbar.h"
#include "app/look/toolbar_icon_button.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/qt_print.h"
#include "support/view_harness.h"
#include "workspace_fixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <fstream>

namespace quillory {
namespace {

namespace fs = std::filesystem;

class LibraryTroubleViewTest : public testing::ViewTest {};

using Prepare = std::function<void(const testing::ModelFixture&)>;

// The window over all history of a library that `prepare` readied, shown and settled.
struct WindowOver {
    explicit WindowOver(const Prepare& prepare) : model(start(fixture, prepare)), view(model) {
        model.setDay(std::nullopt);
        view.show();
        fixture.settle();
    }
    static AppModel& start(testing::ModelFixture& fixture, const Prepare& prepare) {
        prepare(fixture);
        return fixture.start();
    }

    testing::ModelFixture fixture;
    AppModel& model;
    WorkspaceView view;
};

TEST_F(LibraryTroubleViewTest, FirstRunStepsShowOnlyOverANewLibrary) {
    struct Case {
        const char* name;
        Prepare prepare;
        bool firstRun;
        bool folderOffered;
    };
    const Case cases[] = {
        {"a new library", [](const testing::ModelFixture&) {}, true, false},
        {"a database emptied beside its screenshots",
         [](const testing::ModelFixture& fixture) {
             testing::plantOneScreenshot(fixture);
             fs::resize_file(fixture.library() / "history.sqlite", 0);
         },
         false, true},
        {"a database gone beside its screenshots",
         [](const testing::ModelFixture& fixture) {
             testing::plantOneScreenshot(fixture);
             for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"})
                 fs::remove(fixture.library() / name);
         },
         false, true},
        {"screenshots on disk and no row",
         [](const testing::ModelFixture& fixture) {
             HistoryStore{fixture.library()};
             std::ofstream(fixture.library() / "Images" / "stray.jpg") << "jpeg";
         },
         false, false},
        {"a file where the library folder belongs",
         [](const testing::ModelFixture& fixture) {
             std::ofstream(fixture.library()) << "not a folder";
         },
         false, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WindowOver window(row.prepare);
        const WorkspaceView& view = window.view;

        ASSERT_EQ(window.model.memories().size(), 0u);
        EXPECT_EQ(view.emptyState()->flags().libraryEmpty, row.firstRun);
        EXPECT_EQ(view.emptyState()->firstRun()->isVisible(), row.firstRun);
        if (row.folderOffered) {
            ASSERT_TRUE(view.errorBanner()->isVisible());
            EXPECT_TRUE(view.errorBanner()->folderButton()->isVisible());
        } else {
            EXPECT_FALSE(view.errorBanner()->folderButton()->isVisible());
        }
    }
}

// A library that could not be opened, or whose list cannot be read, is no empty history: the
// pane says that the history is unavailable and why, as the banner does, offers nothing to
// bring screenshots back, and the sidebar does not say "No screenshots yet".
TEST_F(LibraryTroubleViewTest, AnUnavailableHistoryIsNotShownAsAnEmptyOne) {
    struct Case {
        const char* name;
        Prepare prepare;
        std::function<QString(const testing::ModelFixture&)> reason;
    };
    const Case cases[] = {
        {"the database a hard link",
         [](const testing::ModelFixture& fixture) {
             testing::fill(fixture.library(), 21);
             testing::hardLinkDatabase(fixture.library(), fixture.folder.path() / "Backup" / "history.sqlite");
         },
         [](const testing::ModelFixture& fixture) {
             return QString::fromStdString((fixture.library() / "history.sqlite").string()) +
                    QStringLiteral(" is a hard link: the same file also has another name elsewhere, and saving "
                                   "screenshots into it would change that file too. Quillory leaves it as it is. To "
                                   "keep using this history, put a plain copy of the file in its place.");
         }},
        {"the list of screenshots damaged",
         [](const testing::ModelFixture& fixture) {
             testing::fill(fixture.library(), 21);
             testing::damage(fixture.library(), "memories");
         },
         [](const testing::ModelFixture& fixture) {
             return QStringLiteral("The history database is damaged (the list of screenshots). Recording is "
                                   "stopped so that nothing more is written into it. 21 screenshots are on disk in "
                                   "%1.")
                 .arg(QString::fromStdString((fixture.library() / "Images").string()));
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WindowOver window(row.prepare);
        const testing::ModelFixture& fixture = window.fixture;
        const AppModel& model = window.model;
        const WorkspaceView& view = window.view;

        ASSERT_EQ(model.memories().size(), 0u);
        ASSERT_TRUE(view.emptyState()->isVisible());
        ASSERT_TRUE(view.emptyState()->content().has_value());
        EXPECT_EQ(view.emptyState()->content()->title, QStringLiteral("History is unavailable"));
        EXPECT_EQ(view.emptyState()->content()->detail, row.reason(fixture));
        ASSERT_TRUE(model.errorMessage().has_value());
        EXPECT_TRUE(model.errorMessage()->endsWith(row.reason(fixture))) << "the banner's reason";
        EXPECT_FALSE(view.emptyState()->actionButton()->isVisible());
        EXPECT_FALSE(view.emptyState()->plainButton()->isVisible());
        EXPECT_FALSE(model.showsSearchHint()) << "no screenshot to search for";
        EXPECT_FALSE(view.sidebar()->storageRow()->isVisible() &&
                     view.sidebar()->storageLine()->text() == QStringLiteral("No screenshots yet"));
    }
}

// Over a library that could not be opened, the Ask lens says that the history is unavailable
// and why, as the other lenses do, and offers no question: no sample question to click, and no
// question field to type one in and press Return.
TEST_F(LibraryTroubleViewTest, TheAskLensOfAnUnavailableHistorySaysWhyAndOffersNoQuestion) {
    struct Case {
        const char* name;
        Prepare prepare;
        QString reason;
    };
    const Case cases[] = {
        {"the database a hard link",
         [](const testing::ModelFixture& fixture) {
             testing::fill(fixture.library(), 3);
             testing::hardLinkDatabase(fixture.library(), fixture.folder.path() / "Backup" / "history.sqlite");
         },
         QStringLiteral("put a plain copy of the file in its place.")},
        {"the header damaged",
         [](const testing::ModelFixture& fixture) {
             testing::fill(fixture.library(), 3);
             std::fstream file(fixture.library() / "history.sqlite", std::ios::in | std::ios::out | std::ios::binary);
             file.write("not a database!", 16);
         },
         QStringLiteral("The history database is damaged (the database header). 3 screenshots are on disk in ")},
        {"the end of the file cut off",
         [](const testing::ModelFixture& fixture) {
             testing::fill(fixture.library(), 3);
             const fs::path database = fixture.library() / "history.sqlite";
             fs::resize_file(database, fs::file_size(database) - 8192);
         },
         QStringLiteral("The history database is damaged (the end of the file). 3 screenshots are on disk in ")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WindowOver window(row.prepare);
        AppModel& model = window.model;
        WorkspaceView& view = window.view;
        ASSERT_EQ(model.libraryState(), AppModel::LibraryState::unavailable);
        ASSERT_TRUE(model.whyHistoryIsUnavailable().has_value());
        EXPECT_TRUE(model.whyHistoryIsUnavailable()->contains(row.reason))
            << model.whyHistoryIsUnavailable()->toStdString();

        model.setLens(Lens::ask);
        EXPECT_EQ(view.currentPane(), view.emptyState());
        ASSERT_TRUE(view.emptyState()->content().has_value());
        EXPECT_EQ(view.emptyState()->content()->title, QStringLiteral("History is unavailable"));
        EXPECT_EQ(view.emptyState()->content()->detail, *model.whyHistoryIsUnavailable());
        EXPECT_FALSE(view.emptyState()->actionButton()->isVisible());
        EXPECT_FALSE(view.askView()->invitation()->isVisible());
        const QLineEdit* field = view.topBar()->searchWell()->field();
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<QLineEdit*>(field))->text(QAccessible::Description),
                  QStringLiteral("History is unavailable."));

        // Nor does the moments lens offer a search it cannot do.
        model.setLens(Lens::moments);
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(field->accessibleDescription(), QStringLiteral("History is unavailable."));
        EXPECT_EQ(view.currentPane(), view.emptyState());
    }
}

// A damaged list of screenshots: a search says the same, in the same words, for a word on the
// screenshots and for a word on none; neither passes for a search that found nothing.
TEST_F(LibraryTroubleViewTest, ADamagedHistoryGivesTheSameSentenceForEverySearch) {
    WindowOver window([](const testing::ModelFixture& fixture) {
        testing::fill(fixture.library(), 21);
        testing::damage(fixture.library(), "memories");
    });
    AppModel& model = window.model;
    const WorkspaceView& view = window.view;
    ASSERT_TRUE(model.whyHistoryIsUnavailable().has_value());
    for (const char* words : {"make", "zebra"}) {
        SCOPED_TRACE(words);
        model.setQuery(QString::fromUtf8(words));
        window.fixture.advance(0.18);
        ASSERT_EQ(view.currentPane(), view.emptyState());
        ASSERT_TRUE(view.emptyState()->content().has_value());
        EXPECT_EQ(view.emptyState()->content()->title, QStringLiteral("The search could not be done"));
        EXPECT_EQ(view.emptyState()->content()->detail, *model.whyHistoryIsUnavailable());
        EXPECT_EQ(model.listFailure(), model.whyHistoryIsUnavailable());
    }
}

// Pictures of the Ask lens over a library that could not be opened, in both appearances, at
// the opening and the smallest size, for a person to look at.
TEST_F(LibraryTroubleViewTest, PicturesOfTheAskLensOfAnUnavailableHistory) {
    for (const QSize size : {WorkspaceView::openingSize, WorkspaceView::smallestSize}) {
        WindowOver window([](const testing::ModelFixture& fixture) {
            testing::fill(fixture.library(), 3);
            testing::hardLinkDatabase(fixture.library(), fixture.folder.path() / "Backup" / "history.sqlite");
        });
        window.view.resize(size);
        window.model.setLens(Lens::ask);
        window.fixture.settle();
        const QString at = size == WorkspaceView::smallestSize ? QStringLiteral("_smallest") : QString();
        EXPECT_EQ(testing::snapshot(&window.view, QStringLiteral("library_trouble_ask") + at, 1).size(), 2);
    }
}

// Where recording cannot start, the window does not offer it: the record button is disabled
// and says why to the pointer and to a screen reader, and the sidebar says why under
// "Recording off".
TEST_F(LibraryTroubleViewTest, WhereRecordingCannotStartTheWindowDoesNotOfferItAndSaysWhy) {
    for (const testing::CannotRecord& state : testing::statesWhereRecordingCannotStart()) {
        SCOPED_TRACE(state.name);
        testing::ModelFixture fixture;
        AppModel& model = testing::startIn(fixture, state);
        WorkspaceView view(model);
        view.show();
        fixture.settle();

        const RecordButton* button = view.topBar()->recordButton();
        EXPECT_EQ(button->accessibleName(), QStringLiteral("Start recording"));
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), state.reason);
        EXPECT_EQ(button->accessibleDescription(), state.reason);
        EXPECT_TRUE(view.sidebar()->statusLine()->isVisible());
        EXPECT_EQ(view.sidebar()->statusLine()->text(), state.reason);
    }
}

// A screenshot shown from a damaged history cannot be deleted: the viewer's trash button is off
// and says why to the pointer and to a screen reader, as the record button does; it keeps its
// name.
TEST_F(LibraryTroubleViewTest, InAHistoryThatCannotChangeTheViewerDoesNotOfferToDeleteAndSaysWhy) {
    const testing::CannotRecord state = testing::statesWhereTheHistoryCannotChange()[1];
    ASSERT_EQ(std::string(state.name), "the totals damaged");
    testing::ModelFixture fixture;
    AppModel& model = testing::startIn(fixture, state);
    WorkspaceView view(model);
    model.setDay(std::nullopt);
    view.show();
    fixture.settle();

    ASSERT_FALSE(model.memories().empty()) << "the list is read";
    ASSERT_TRUE(model.selectedID().has_value());
    ASSERT_EQ(view.currentPane(), view.viewerPane());
    const ToolbarIconButton* trash = view.viewerPane()->toolbar()->deleteButton();
    EXPECT_FALSE(trash->isEnabled());
    EXPECT_EQ(trash->toolTip(), state.reason);
    EXPECT_EQ(trash->accessibleDescription(), state.reason);
    EXPECT_EQ(trash->accessibleName(), QStringLiteral("Delete screenshot"));
    testing::snapshot(&view, QStringLiteral("library_trouble_viewer_damaged"), 1);
}

}  // namespace
}  // namespace quillory
