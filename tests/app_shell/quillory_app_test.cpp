/*
 * Tests the application object in-process, over a model from a `ModelFixture` or a `DemoModel`,
 * without starting a separate program. The `Application` helper builds a `QuilloryApp` without a
 * tray. Its quit question is answered from a field and counted, and its end is only counted, so a
 * test can read both afterwards. Most tests build the helper, call `start()`, and then drive
 * windows, commands or fixture state (clock, login items, session, keys). Some tests check
 * behaviour before `start()`, so construction and start are kept as separate steps.
 */
#include "app/look/app_icon.h"
#include "app/look/look.h"
#include "app/look/switch.h"
#include "app/model/app_model.h"
#include "app/model/quit_expectation.h"
#include "app/settings/general_section.h"
#include "app/settings/preferences_view.h"
#include "app/shell/app_delegate.h"
#include "app/shell/application_commands.h"
#include "app/shell/quillory_app.h"
#include "app/shell/shortcuts_window.h"
#include "app/shell/tray_menu.h"
#include "app/views/workspace/top_bar/search_well.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "app/views/workspace/workspace_view.h"
#include "support/app/demo_model.h"
#include "support/app/model_fixture.h"
#include "support/scratch.h"
#include "support/view_harness.h"

#include "shell_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMoveEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace quillory {
namespace {

using testing::DemoModel;
using testing::ModelFixture;

// The application object over a fixture's model; its question answers `answer` and its end
// is counted.
struct Application {
    // Takes the fixture as well as the model so that `start()` can settle the fixture's pending
    // work after the application has started.
    explicit Application(ModelFixture& fixture, AppModel& model) : fixture(fixture), model(model) {
        QuilloryApp::Options options;
        // The comma expression counts the question in `asked` and then returns `answer`, which
        // stays false unless a test changes it.
        options.ask = [this] { return ++asked, answer; };
        // The end is only counted, so a test can check after a quit request that exactly one
        // termination happened.
        options.terminate = [this] { ++terminations; };
        // Built without a tray; the tray menu test below still reaches its menu through
        // `trayMenu()`.
        options.tray = false;
        app = std::make_unique<QuilloryApp>(model, options);
    }
    // Clears the quit expectation held by the static `QuitExpectation`, so a power-off test's
    // expected quit is not carried over into the next test.
    ~Application() { QuitExpectation::expectUntil(std::nullopt); }

    // Starting alone is not enough for the checks that follow; settling afterwards runs the work
    // the start queued on the fixture.
    void start() {
        app->start();
        fixture.settle();
    }

    // Only `start()` uses the fixture, to settle it.
    ModelFixture& fixture;
    AppModel& model;
    // The number of times the quit question was asked.
    int asked = 0;
    bool answer = false;
    // The number of times the application asked to end.
    int terminations = 0;
    // Owned here, so the application is destroyed before the fixture and model the caller keeps.
    std::unique_ptr<QuilloryApp> app;
};

// Every test here runs on the view-test base.
class ApplicationTest : public testing::ViewTest {};

// Only the fourth case has both `--demo` and `--snapshot-settings` with a value after it; a
// missing value or a run without demo mode keeps the workspace.
TEST_F(ApplicationTest, TheMainWindowIsTheWorkspaceUnlessADemoRunAsksForTheSettings) {
    struct Case {
        const char* what;
        QStringList arguments;
        bool settings;
    };
    const Case cases[] = {
        {"an ordinary run", {}, false},
        {"the option outside demo mode", {"--snapshot-settings", "privacy"}, false},
        {"the option last in demo mode", {"--demo", "--snapshot-settings"}, false},
        {"the option with its value in demo mode", {"--demo", "--snapshot-settings", "privacy"}, true},
    };
    // Each case uses a new fixture and application, so no window or setting is carried over from
    // the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        AppModel& model = fixture.start(c.arguments);
        Application application(fixture, model);
        application.start();
        QWidget* main = application.app->mainWindow();
        // The static check and the window actually built must agree: with the settings as main,
        // there is no workspace.
        EXPECT_EQ(QuilloryApp::showsSettingsAsMain(model), c.settings);
        EXPECT_EQ(application.app->workspace() == nullptr, c.settings);
        const auto* settings = main->findChild<PreferencesView*>();
        EXPECT_EQ(settings != nullptr, c.settings);
        if (settings) {
            EXPECT_EQ(settings->section(), PreferencesView::Section::privacy) << "the section the option names";
        }
        // The main window keeps the object name "workspace" even when it holds the settings.
        EXPECT_EQ(main->objectName(), "workspace");
        EXPECT_TRUE(main->isWindow());
        EXPECT_TRUE(main->isVisible());
        // The designed 1000 by 680 where the screen has room for it and the window's frame (the
        // offscreen screen is 800 pixels square), and never less than what its content needs.
        const QSize room = main->screen()->availableGeometry().size() - (main->frameGeometry().size() - main->size());
        // For example, on the 800 by 800 offscreen screen with no frame, the room is 800 by 800:
        // 1000 by 680 is bounded to 800 by 680, then raised to the layout's total minimum if that
        // is larger.
        EXPECT_EQ(main->minimumSize(), QSize(1000, 680).boundedTo(room).expandedTo(main->layout()->totalMinimumSize()));
        // It opens at 1240 by 820 where the screen has room for it, else within that room.
        EXPECT_EQ(main->size(), QSize(1240, 820).boundedTo(room).expandedTo(main->minimumSize()));
        // Only the settings-as-main case is kept as a picture.
        if (c.settings) testing::snapshot(main, "settings_as_main_window", 1);
    }
}

// The main window opens at 1240 by 820 where its screen has room for it; on a lower screen (the
// offscreen screen is 800 by 800, and 1280 by 800 in the run that configures it so) it opens
// as high as the room there is less its frame, its bottom line on the screen, and never smaller
// than its smallest size.
TEST_F(ApplicationTest, TheMainWindowOpensWithinTheRoomOfItsScreen) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Application application(fixture, model);
    application.start();
    QWidget* main = application.app->mainWindow();
    // Pending events are handled first, so the measurements below see the window as it opened.
    QCoreApplication::processEvents();

    const QRect available = main->screen()->availableGeometry();
    const QSize frame = main->frameGeometry().size() - main->size();
    const QSize room = available.size() - frame;
    // The test only means something on a screen lower than 820; on a taller one it stops here.
    ASSERT_LT(room.height(), 820) << "a screen lower than the window's design";
    // For example, with an 800-high available area and a 30-pixel frame height, the window is 770
    // high, unless its minimum height is greater.
    EXPECT_EQ(main->height(), std::max(room.height(), main->minimumHeight()));
    EXPECT_LE(main->frameGeometry().height(), available.height()) << "its bottom line off the screen";
    // The width takes the same rule as the height, but keeps the designed 1240 where the room is
    // wider.
    EXPECT_EQ(main->width(), std::max(std::min(1240, room.width()), main->minimumWidth()));
    EXPECT_GE(main->height(), main->minimumHeight());
    testing::snapshot(main, QStringLiteral("main_window_opened_on_%1x%2").arg(available.width()).arg(available.height()), 1);

    // The owner's own size is kept when the window system tells its frame.
    main->resize(main->minimumSize());
    // A move event to the unchanged position, as when the window system reports the frame, must
    // not put the opening size back over the size the owner chose.
    QMoveEvent moved(main->pos(), main->pos());
    QCoreApplication::sendEvent(main, &moved);
    EXPECT_EQ(main->size(), main->minimumSize());
}

TEST_F(ApplicationTest, ClosingTheMainWindowHidesItAndReopeningShowsItAgain) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Application application(fixture, model);
    // Before `start()` there is no main window yet, so the delegate asks for the default reopen
    // handling.
    EXPECT_TRUE(application.app->delegate().applicationShouldHandleReopen(false))
        << "before the main window ever appeared the application does what it always does";
    application.start();
    QWidget* main = application.app->mainWindow();
    // A guarded pointer shows whether closing deleted the window or only hid it.
    QPointer<QWidget> alive = main;

    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(alive) << "hidden, not deleted";
    EXPECT_FALSE(application.app->hasVisibleWindows());

    // The window's own open action shows it; the application need do nothing more.
    EXPECT_FALSE(application.app->delegate().applicationShouldHandleReopen(false));
    // The `false` answer above came with the delegate showing the window itself.
    EXPECT_TRUE(main->isVisible());
    // With a window on screen the application brings its windows forward itself.
    EXPECT_TRUE(application.app->delegate().applicationShouldHandleReopen(true));

    // A minimised window and a closed one must both come back visible and not minimised after a
    // reopen.
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised);
        if (minimised) {
            main->showMinimized();
        } else {
            main->close();
        }
        application.app->reopen();
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(main->isMinimized());
    }
}

// An XEmbed tray's icon is a top-level window of the application's own process: it is none of
// the application's windows, so a reopen with only the icon on screen opens the main window.
TEST_F(ApplicationTest, ATrayIconWindowIsNoWindowOnScreenForAReopen) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Application application(fixture, model);
    application.start();
    QWidget* main = application.app->mainWindow();
    main->close();
    // Frameless and outside the window manager, like an XEmbed tray icon: a top-level window of
    // this process that is not one of the application's windows.
    QWidget trayIcon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayIcon.resize(22, 22);
    trayIcon.show();
    ASSERT_TRUE(trayIcon.isVisible());

    // The icon's window, though visible, does not count, so the reopen below shows the main
    // window.
    EXPECT_FALSE(application.app->hasVisibleWindows());
    application.app->reopen();
    EXPECT_TRUE(main->isVisible());
}

TEST_F(ApplicationTest, ALaunchAtLoginLeavesOnlyTheTray) {
    for (const bool atLogin : {false, true}) {
        SCOPED_TRACE(atLogin);
        ModelFixture fixture;
        AppModel& model = fixture.start(atLogin ? QStringList{"--launched-at-login"} : QStringList{});
        // The login launch is read from the model's arguments alone.
        EXPECT_EQ(AppDelegate::isLoginLaunch(model.services().arguments), atLogin);
        Application application(fixture, model);
        application.start();
        fixture.advance(0.3);
        EXPECT_EQ(application.app->mainWindow()->isVisible(), !atLogin);
        // The backend starts as not registered in both runs and stays so: launch upkeep does not
        // register the item.
        EXPECT_EQ(fixture.loginItems->current, LoginItemBackend::Status::notRegistered)
            << "launch upkeep ran: the item is only kept, never made";
    }
}

// A desktop's startup-applications tool, or the owner, removes or switches off the entry while
// Quillory runs, and nothing tells the application: opening a window, opening Quillory again,
// opening the tray menu and quitting read it again. The settings then show it off, the wish is
// forgotten, and the desktop's accessibility support is no longer kept for the next session.
TEST_F(ApplicationTest, OpeningAtLoginTurnedOffElsewhereIsReadWhenAWindowOrTheTrayMenuOpensAndAtQuit) {
    // Each case changes the login entry behind the application's back and then does one thing that
    // must make it read the entry again.
    struct Case {
        const char* what;
        std::function<void(Application&)> use;
        // The settings window stays open, behind another application's window.
        bool settingsOpen = false;
    };
    // Shared by two cases, which differ only in whether the settings window was already open.
    const auto openSettings = [](Application& application) { application.app->openSettings(); };
    const Case cases[] = {
        {"the main window opens", [](Application& application) { application.app->openWorkspace(); }},
        {"a second start", [](Application& application) { application.app->reopen(); }},
        {"the settings open", openSettings},
        {"the settings, open already, come forward", openSettings, true},
        {"the tray menu opens",
         [](Application& application) {
             // The popup is hidden straight after it opens; only the opening is expected to cause
             // the read.
             QMenu* menu = application.app->trayMenu().menu();
             menu->popup(QPoint(10, 10));
             menu->hide();
         }},
        {"Quillory quits",
         [](Application& application) {
             // With nothing to stop it, the quit runs through to one counted termination.
             application.app->quitGuard().requestQuit();
             EXPECT_EQ(application.terminations, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        // Enabled before the start, so the model reads the item as on when it launches.
        fixture.loginItems->current = LoginItemBackend::Status::enabled;
        AppModel& model = fixture.start();
        Application application(fixture, model);
        application.start();
        application.app->openSettings();
        // The switch is kept, so the test can check after the change that the same switch now
        // shows off.
        Switch* login = application.app->settingsWindow()->findChild<GeneralSection*>()->loginSwitch();
        EXPECT_TRUE(login->isChecked());
        // Only the case that brings the settings forward keeps the settings window open.
        if (!c.settingsOpen) application.app->settingsWindow()->close();
        application.app->mainWindow()->close();
        fixture.settle();

        // The entry is switched off in the backend only; nothing tells the model.
        fixture.loginItems->current = LoginItemBackend::Status::notRegistered;
        fixture.settle();
        // These two checks prove the state below comes from the case's action and not from the
        // change itself.
        ASSERT_TRUE(fixture.desktopAccessibility->kept) << "nothing read the entry yet";
        ASSERT_TRUE(fixture.settings->values[QStringLiteral("opensAtLogin")].toBool());
        c.use(application);
        fixture.settle();
        EXPECT_EQ(model.loginItemState(), LoginItem::State::off);
        EXPECT_FALSE(login->isChecked());
        EXPECT_FALSE(fixture.settings->values[QStringLiteral("opensAtLogin")].toBool());
        EXPECT_FALSE(fixture.desktopAccessibility->kept);
    }
}

TEST_F(ApplicationTest, APowerOffMakesTheQuitThatFollowsExpected) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Application application(fixture, model);
    application.start();
    // Recording is on before the power-off, so the test can see it stop.
    model.toggleRecording();
    fixture.settle();
    fixture.settings->values["recordsAfterRelaunch"] = fixture.clock->now();

    fixture.session->powerOff();
    // The quit that follows is expected for 60 seconds on the fixture's clock.
    EXPECT_EQ(QuitExpectation::until(), fixture.clock->now() + 60);
    fixture.settle();
    EXPECT_FALSE(model.isRecording()) << "recording stops before the computer does";
    EXPECT_EQ(fixture.session->releases(), 1);

    // At 59 seconds the quit is still expected: it ends the application without asking.
    fixture.advance(59);
    application.app->quitGuard().requestQuit();
    EXPECT_EQ(application.asked, 0);
    EXPECT_EQ(application.terminations, 1);
}

// The application's icons come from the desktop's entries once it has started.
TEST_F(ApplicationTest, StartingFindsApplicationIconsThroughTheDesktopsEntries) {
    testing::TempFolder folder;
    // A private `XDG_DATA_HOME` with one desktop entry that names its icon by absolute path.
    const std::filesystem::path applications = folder.path() / "applications";
    std::filesystem::create_directories(applications);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    const std::string iconFile = (folder.path() / "editor.png").string();
    ASSERT_TRUE(icon.save(QString::fromStdString(iconFile)));
    std::ofstream(applications / "org.example.Editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Editor\nIcon=" << iconFile << "\n";
    const testing::ScopedEnvironment dataHome("XDG_DATA_HOME", folder.path().string());
    // `XDG_DATA_DIRS` points at a folder that does not exist, so only the private folder's entry
    // can give the icon.
    const testing::ScopedEnvironment dataDirs("XDG_DATA_DIRS", (folder.path() / "none").string());

    ModelFixture fixture;
    AppModel& model = fixture.start();
    Application application(fixture, model);
    // The lookup must fail before the start: the entries are read only then.
    EXPECT_FALSE(AppIcons::icon(QStringLiteral("org.example.Editor")).has_value()) << "not before the start";
    application.start();
    EXPECT_TRUE(AppIcons::icon(QStringLiteral("org.example.Editor")).has_value());
}

// At quit the keyring may still show its unlock prompt: the key load it holds ends with the
// application, so the model's store worker can finish and the program end.
TEST_F(ApplicationTest, AKeyLoadWaitingForTheKeyringEndsWithTheApplication) {
    ModelFixture fixture;
    // The key load is held, so the library stays opening while the application runs.
    fixture.keys->hold();
    AppModel model(fixture.services());
    // Built directly from the fixture's services, with a separate model, so the application can be
    // destroyed while the model lives on.
    auto application = std::make_unique<QuilloryApp>(model, testing::withoutTray());
    application->start();
    EXPECT_EQ(model.libraryState(), AppModel::LibraryState::opening);

    // Destroying the application must end the held key load for the library to leave the opening
    // state.
    application.reset();
    fixture.settle(model);
    EXPECT_NE(model.libraryState(), AppModel::LibraryState::opening) << "the key load ended";
    // The hold is released only after the check, so the release cannot be what ended the load.
    fixture.keys->release();
}

TEST_F(ApplicationTest, TheSettingsWindowIsMadeOnceAndBroughtForward) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Application application(fixture, model);
    application.start();
    EXPECT_EQ(application.app->settingsWindow(), nullptr);
    // The workspace's signal alone creates and shows the settings window the first time.
    Q_EMIT application.app->workspace()->settingsRequested();
    QWidget* settings = application.app->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(qobject_cast<PreferencesView*>(settings));
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(settings->isWindow());
    EXPECT_EQ(settings->windowTitle(), "Quillory Settings");
    settings->close();
    application.app->openSettings();
    // After closing and opening again, it is the same object: made once and brought forward.
    EXPECT_EQ(application.app->settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());
}

TEST_F(ApplicationTest, EveryWindowFollowsTheModelsColourScheme) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Application application(fixture, model);
    // Until the model sets a mode, the look follows the fixture's colour scheme.
    EXPECT_EQ(Look::appearance(), Appearance::light);
    fixture.colorScheme->set(ColorScheme::dark);
    EXPECT_EQ(Look::appearance(), Appearance::dark);
    // An explicit mode set on the model overrides the dark scheme the fixture still reports.
    model.setAppearanceMode(QStringLiteral("light"));
    EXPECT_EQ(Look::appearance(), Appearance::light);
}

// --- The commands ------------------------------------------------------------------------

TEST_F(ApplicationTest, TheHistoryMenuHoldsItsCommandsInOrder) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Application application(fixture, model);
    QStringList titles;
    // Separators are listed as a dash, so the expected list shows where they fall.
    for (QAction* action : application.app->commands().historyMenu()->actions())
        titles << (action->isSeparator() ? QStringLiteral("—") : action->text() + " " + action->shortcut().toString());
    EXPECT_EQ(titles, (QStringList{"Start Recording Ctrl+Shift+R", "—", "Previous Screenshot Ctrl+Left",
                                   "Next Screenshot Ctrl+Right", "Today Ctrl+Shift+T"}));
    const ApplicationCommands& commands = application.app->commands();
    EXPECT_EQ(commands.settings()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(commands.quit()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(commands.closeWindow()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
}

TEST_F(ApplicationTest, TheRecordingCommandFollowsRecordingAlone) {
    {
        SCOPED_TRACE("demo mode");
        DemoModel demo;
        Application application(demo, demo.model());
        QAction* recording = application.app->commands().recording();
        EXPECT_EQ(recording->text(), "Start Recording");
        // In demo mode the command keeps its start title and cannot be used.
        EXPECT_FALSE(recording->isEnabled());
    }
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Application application(fixture, model);
    QAction* recording = application.app->commands().recording();
    EXPECT_TRUE(recording->isEnabled());
    recording->trigger();
    fixture.settle();
    EXPECT_TRUE(model.isRecording());
    EXPECT_EQ(recording->text(), "Pause Recording");
    model.stop();
    // Stopping and then setting a timed pause 600 seconds ahead must show the start title again.
    model.resumePause(fixture.clock->now() + 600);
    EXPECT_EQ(recording->text(), "Start Recording") << "during a timed pause";
}

TEST_F(ApplicationTest, TodayChosenTwiceListsTheDayTwice) {
    DemoModel demo;
    AppModel& model = demo.model();
    Application application(demo, model);
    // Clearing the day and then waiting makes the first choice of Today a change of day.
    model.setDay(std::nullopt);
    demo.advance(0.18);
    QAction* today = application.app->commands().today();
    today->trigger();
    const std::optional<double> first = model.day();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, demo.clock->now());
    demo.advance(0.18);
    // The generation before the second choice; the list must be read again after it.
    const int readings = static_cast<int>(model.refreshGeneration());
    // One second later, so the second Today is a different value from the first.
    demo.clock->setNow(demo.clock->now() + 1);
    today->trigger();
    EXPECT_NE(model.day(), first);
    demo.advance(0.18);
    EXPECT_GT(model.refreshGeneration(), readings) << "the second choice read the list again";
}

// Ctrl+Left and Ctrl+Right step through the screenshots, except while the search field has
// the focus: there they move by words.
TEST_F(ApplicationTest, CtrlArrowsStepUnlessTheSearchFieldTakesThem) {
    DemoModel demo;
    AppModel& model = demo.model();
    Application application(demo, model);
    application.start();
    WorkspaceView& window = *application.app->workspace();
    // The workspace is made the active window so its Ctrl+arrow shortcuts can take the key
    // presses.
    QApplication::setActiveWindow(&window);
    demo.settle();
    // At least three screenshots are needed, with the newest first and selected at the start.
    ASSERT_GE(model.memories().size(), 3u);
    const std::optional<std::string> newest = model.selectedID();
    ASSERT_EQ(newest, model.memories()[0].id);

    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(model.selectedID(), model.memories()[1].id) << "one screenshot older";
    QTest::keyClick(&window, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(model.selectedID(), newest);

    QLineEdit* field = window.topBar()->searchWell()->field();
    window.focusSearch();
    ASSERT_TRUE(field->hasFocus());
    field->setText(QStringLiteral("sample text"));
    // With the cursor at the end of "sample text", one word back is position 7, the start of
    // "text".
    field->setCursorPosition(field->text().size());
    QTest::keyClick(field, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(field->cursorPosition(), 7) << "a word back";
    // The field took the key press, so the selection did not move.
    EXPECT_EQ(model.selectedID(), newest);
}

// Ctrl+? opens the keyboard shortcuts window over the main or the settings window; it lists
// every command of the menus with the keys the command really takes.
TEST_F(ApplicationTest, CtrlQuestionMarkListsTheShortcutsOfEveryCommand) {
    DemoModel demo;
    AppModel& model = demo.model();
    Application application(demo, model);
    application.start();
    ApplicationCommands& commands = application.app->commands();
    application.app->openSettings();
    // The same check runs over the main window and the settings window in turn.
    for (QWidget* window : {static_cast<QWidget*>(application.app->workspace()), application.app->settingsWindow()}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_Question, Qt::ControlModifier);
        ShortcutsWindow* shortcuts = commands.shortcutsWindow();
        ASSERT_NE(shortcuts, nullptr);
        EXPECT_TRUE(shortcuts->isVisible());
        EXPECT_EQ(shortcuts->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
        EXPECT_EQ(shortcuts->parentWidget(), window);
        shortcuts->close();
        // Posted deferred deletions are run, so the window, closed, is deleted and the commands'
        // pointer returns to null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(commands.shortcutsWindow(), nullptr);
    }

    // Opened again for the listing checks below.
    commands.showShortcuts();
    QTreeWidget* list = commands.shortcutsWindow()->list();
    QMap<QString, QString> listed;
    // Groups are top-level rows and commands are their children; column 0 is the title and column
    // 1 the keys.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        for (int j = 0; j < list->topLevelItem(i)->childCount(); ++j)
            listed.insert(list->topLevelItem(i)->child(j)->text(0), list->topLevelItem(i)->child(j)->text(1));
    for (QMenu* menu : {commands.applicationMenu(), commands.historyMenu()}) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            // The recording command's text changes with recording, so the list names it by a fixed
            // title.
            const QString title = action == commands.recording() ? QStringLiteral("Start or Pause Recording") : action->text();
            ASSERT_TRUE(listed.contains(title)) << title.toStdString();
            EXPECT_EQ(listed[title], action->shortcut().toString(QKeySequence::NativeText)) << title.toStdString();
        }
    }
    // Two entries are checked by their exact key text.
    EXPECT_EQ(listed[QStringLiteral("Keyboard Shortcuts")], QStringLiteral("Ctrl+?"));
    EXPECT_EQ(listed[QStringLiteral("Zoom In")], QStringLiteral("Ctrl+="));
    // A screen reader reads the rows one by one, as a list the arrows move through.
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Keyboard shortcuts"));
    // The first command row is current, so the arrow keys start from it.
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("Settings…"));
    testing::snapshot(commands.shortcutsWindow(), QStringLiteral("keyboard_shortcuts"));
}

}  // namespace
}  // namespace quillory
