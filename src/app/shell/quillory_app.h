// The application object: the windows, commands, tray item and quit guard over the one model.
//
//   main window "workspace"  WorkspaceView (opens 1240 by 820 where its screen has room for
//                            it, else within that room, never under 1000 by 680), or,
//                            in a demo run with "--snapshot-settings <section>", the settings
//                            view centred in a window of the same sizes, drawn by snapshot mode
//   settings window          PreferencesView, made when first opened, then shown and raised
//   tray item                when the desktop has a tray; one that comes later (a panel that
//                            starts or restarts after the application) is watched for
//   commands                 ApplicationCommands on every window
//
// The application keeps running with its windows closed; closing the main window hides it.
// Every window follows the model's colour scheme. Each time the owner opens a window, opens
// Quillory again or opens the tray menu, the login item is read again from the desktop, which
// may have changed it meanwhile without the application becoming active.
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
class TrayWatch;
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

    // How long and how often a tray is looked for once one may have come (a tray manager may
    // announce itself a moment before it is ready).
    static constexpr double trayLookout = 10;
    static constexpr double trayLookoutStep = 1;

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
    // Whether the main or the settings window is on screen (not minimised). A tray's own
    // window (the XEmbed icon is a top-level widget) is none of them.
    bool hasVisibleWindows() const;
    // Tells when a tray may have come; none without a tray item wanted.
    TrayWatch* trayWatch() const { return trayWatch_.get(); }

private:
    QWidget* buildMainWindow();
    // Makes the tray item when the desktop has a tray now, else looks again until the lookout ends.
    void lookForTray();
    void followColorScheme();

    AppModel& model_;
    Options options_;
    Timers timers_;
    std::unique_ptr<QuitGuard> guard_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<ApplicationCommands> commands_;
    std::unique_ptr<TrayMenu> trayMenu_;
    std::unique_ptr<TrayItem> trayItem_;
    std::unique_ptr<TrayWatch> trayWatch_;
    double trayLookoutEnd_ = 0;
    bool trayLookArmed_ = false;
    QPointer<QWidget> main_;
    WorkspaceView* workspace_ = nullptr;
    QPointer<QWidget> settings_;
};

}  // namespace quillory
