// The application object: the windows, commands, tray item and quit guard over the one model.
//
//   main window "workspace"  WorkspaceView (opens 1240 by 820, never under 1000 by 680), or,
//                            in a demo run with "--snapshot-settings <section>", the settings
//                            view centred in a window of the same sizes, drawn by snapshot mode
//   settings window          PreferencesView, made when first opened, then shown and raised
//   tray item                when the desktop has a tray (looked for again for two minutes
//                            after start, since a panel may start after the application)
//   commands                 ApplicationCommands on every window
//
// The application keeps running with its windows closed; closing the main window hides it.
// Every window follows the model's colour scheme.
#pragma once

#include "app/model/clock.h"
#include "app/shell/quit_guard.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>


namespace quillory {

class AppDelegate;
class AppModel;
class ApplicationCommands;
class TrayItem;
class TrayMenu;
class WorkspaceView;

struct QuilloryAppOptions {
    // Asks before quitting while recording; true: quit. Empty: the "Quillory is recording"
    // alert over the main window.
    QuitGuard::Ask ask;
    // Ends the application; empty: QCoreApplication::exit(0).
    QuitGuard::Terminate terminate;
    // Whether to put an item in the desktop's tray (when it has one).
    bool tray = true;
};

class QuilloryApp : public QObject {
    Q_OBJECT

public:
    using Options = QuilloryAppOptions;

    // How long and how often a tray that is not there yet is looked for.
    static constexpr double trayLookout = 120;
    static constexpr double trayLookoutStep = 5;

    explicit QuilloryApp(AppModel& model, Options options = {});
    // The windows go; a key load still waiting for the keyring is cancelled, so the model can
    // go after.
    ~QuilloryApp() override;

    // A demo run whose "--snapshot-settings" names a value shows the settings as its main
    // window.
    static bool showsSettingsAsMain(const AppModel& model);

    // Finds application icons through the desktop's entries, shows the main window, takes the
    // application's quit requests, follows the session's end and finishes launching
    // (AppDelegate).
    void start();

    QWidget* mainWindow() const { return main_; }
    // None in the settings variant.
    WorkspaceView* workspace() const { return workspace_; }
    // None until first opened.
    QWidget* settingsWindow() const { return settings_; }

    QuitGuard& quitGuard() const { return *guard_; }
    AppDelegate& delegate() const { return *delegate_; }
    ApplicationCommands& commands() const { return *commands_; }
    TrayMenu& trayMenu() const { return *trayMenu_; }
    // None without a tray.
    TrayItem* trayItem() const { return trayItem_.get(); }

    // Shows the main window in front of the others.
    void openWorkspace();
    // Opens the settings window, or brings it to the front.
    void openSettings();
    // The owner opened Quillory again while it runs: its windows come forward, or the main
    // window opens.
    void reopen();
    // Whether one of the application's windows is on screen (not minimised).
    static bool hasVisibleWindows();

private:
    QWidget* buildMainWindow();
    void lookForTray(double left);
    void followColorScheme();

    AppModel& model_;
    Options options_;
    Timers timers_;
    std::unique_ptr<QuitGuard> guard_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<ApplicationCommands> commands_;
    std::unique_ptr<TrayMenu> trayMenu_;
    std::unique_ptr<TrayItem> trayItem_;
    QPointer<QWidget> main_;
    WorkspaceView* workspace_ = nullptr;
    QPointer<QWidget> settings_;
};

}  // namespace quillory
