/*
 * Builds the application's shell around one AppModel and wires its parts together. The constructor
 * makes the quit guard, then the delegate, commands and tray menu that call into it, follows the
 * colour scheme and builds the main window. start() then routes quit events and the session's end
 * to the guard, starts looking for a tray and shows the main window. Every quit from the commands
 * or the tray menu goes through guard_->requestQuit(). Opening a window, reopening or opening the
 * tray menu first reads the login item again.
 */
#include "app/shell/quillory_app.h"

#include "app/look/fitting_minimum.h"
#include "app/look/look.h"
#include "app/model/app_model.h"
#include "app/model/snapshot.h"
#include "app/shell/app_delegate.h"
#include "app/shell/application_commands.h"
#include "app/shell/quit_alert.h"
#include "app/shell/settings_window.h"
#include "app/shell/tray_item.h"
#include "app/shell/tray_menu.h"
#include "app/shell/tray_watch.h"
#include "app/views/common/desktop_entry_icons.h"
#include "app/views/common/snapshot_when_asked.h"
#include "app/views/workspace/workspace_view.h"

#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QSessionManager>
#include <QWidget>

namespace quillory {

namespace {

// Only the minimised bit is cleared, so a maximised or full-screen state survives; without it
// show() and raise() would leave a minimised window iconified.
void bringForward(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// A null pointer, a cleared QPointer or a settings window never made counts as off screen.
bool isOnScreen(const QWidget* window) { return window && window->isVisible() && !window->isMinimized(); }

}  // namespace

QuilloryApp::QuilloryApp(AppModel& model, Options options)
    : model_(model), options_(std::move(options)), timers_(model.services().clock) {
    QuitGuard::Ask ask = options_.ask;
    if (!ask) {
        // Evaluated when asked, not now: the alert sits over the main window only while it is
        // visible, and its tray wording follows whether a tray item exists at that moment.
        ask = [this] { return QuitAlert::ask(main_ && main_->isVisible() ? main_.data() : nullptr, trayItem_ != nullptr); };
    }
    // The guard comes first because the delegate, commands and tray menu are handed it or call it
    // through their lambdas.
    guard_ = std::make_unique<QuitGuard>(model_, std::move(ask), options_.terminate);
    delegate_ = std::make_unique<AppDelegate>(model_, *guard_);
    commands_ = std::make_unique<ApplicationCommands>(
        model_, [this] { openSettings(); }, [this] { guard_->requestQuit(); });
    trayMenu_ = std::make_unique<TrayMenu>(model_, TrayMenu::Actions{
                                                       .openWorkspace = [this] { openWorkspace(); },
                                                       .openSettings = [this] { openSettings(); },
                                                       .quit = [this] { guard_->requestQuit(); },
                                                   });
    // Runs before the menu appears, so it is built from the login item as the desktop has it now.
    connect(trayMenu_->menu(), &QMenu::aboutToShow, this, [this] { model_.refreshLoginItem(); });
    followColorScheme();
    main_ = buildMainWindow();
    // Only the main window gets the commands here; the settings window gets them when
    // openSettings() first makes it.
    commands_->attach(main_);
}

QuilloryApp::~QuilloryApp() {
    trayWatch_.reset();
    trayItem_.reset();
    // QPointer does not own: the windows are deleted explicitly, after the tray, and deleting one
    // already gone is a no-op because the pointer is then null.
    delete settings_.data();
    delete main_.data();
    // A key load still waiting for the keyring's unlock prompt ends, so that the model's store
    // worker can finish when the model goes after this.
    model_.services().keys->cancel();
}

// Outside demo mode the argument is ignored.
bool QuilloryApp::showsSettingsAsMain(const AppModel& model) {
    return model.isDemo() && Snapshot::value(QStringLiteral("--snapshot-settings"), model.services().arguments);
}

QWidget* QuilloryApp::buildMainWindow() {
    if (!showsSettingsAsMain(model_)) {
        workspace_ = new WorkspaceView(model_);
        connect(workspace_, &WorkspaceView::settingsRequested, this, &QuilloryApp::openSettings);
        return workspace_;
    }
    // The settings view at its own size, centred in a main window of the usual sizes.
    auto* window = new QWidget;
    // The main window keeps the object name "workspace" in both variants.
    window->setObjectName(QStringLiteral("workspace"));
    window->setWindowTitle(WorkspaceView::title(model_.isDemo()));
    window->resize(WorkspaceView::openingSize);
    window->setAutoFillBackground(true);
    window->setBackgroundRole(QPalette::Window);
    QWidget* view = SettingsWindow::make(model_, window);
    auto* layout = new QGridLayout(window);
    layout->addWidget(view, 0, 0, Qt::AlignCenter);
    FittingMinimum::follow(window, WorkspaceView::smallestSize);
    snapshotWhenAsked(view, model_, true, [] {});
    return window;
}

void QuilloryApp::start() {
    DesktopEntryIcons::install();
    // From here every QCoreApplication quit event goes through requestQuit().
    guard_->install(QCoreApplication::instance());
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The session is ending (a log-out, a restart, a shut-down): the quit that follows is
        // expected. The login item, not the session, opens Quillory again.
        const auto ending = [this](QSessionManager& manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
            guard_->expectQuit();
        };
        // A direct connection runs expectQuit() inside the session manager's request, before the
        // quit it announces can arrive.
        connect(application, &QGuiApplication::commitDataRequest, this, ending, Qt::DirectConnection);
        connect(application, &QGuiApplication::saveStateRequest, this, ending, Qt::DirectConnection);
    }
    if (options_.tray) {
        trayWatch_ = std::make_unique<TrayWatch>();
        connect(trayWatch_.get(), &TrayWatch::trayMayHaveAppeared, this, [this] {
            // Each announcement opens a fresh lookout: a signal at t = 100 sets the end to 110,
            // and lookForTray() retries about once a second until then.
            trayLookoutEnd_ = timers_.now() + trayLookout;
            lookForTray();
        });
        // With trayLookoutEnd_ still 0, a clock already past zero arms no retry: only a TrayWatch
        // announcement opens a lookout.
        lookForTray();
    }
    // Within the room of its screen: on a low screen its bottom would otherwise lie off it.
    // Snapshot mode draws it as designed, whatever screen the drawing runs on.
    const bool drawsSnapshot =
        model_.isDemo() && Snapshot::value(QStringLiteral("--snapshot"), model_.services().arguments);
    if (!drawsSnapshot) FittingMinimum::open(main_, WorkspaceView::openingSize);
    main_->show();
    delegate_->applicationDidFinishLaunching();
}

void QuilloryApp::lookForTray() {
    // A tray item, once made, is kept; later announcements change nothing.
    if (trayItem_) return;
    if (TrayItem::available()) {
        trayItem_ = std::make_unique<TrayItem>(model_, *trayMenu_);
        return;
    }
    // trayLookArmed_ keeps to one pending retry, so announcements within a second do not stack
    // timers.
    if (trayLookArmed_ || timers_.now() >= trayLookoutEnd_) return;
    trayLookArmed_ = true;
    timers_.after(trayLookoutStep, [this] {
        trayLookArmed_ = false;
        lookForTray();
    });
}

void QuilloryApp::followColorScheme() {
    const auto apply = [this] {
        // Any scheme other than dark maps to the light appearance.
        Look::setAppearance(model_.colorScheme() == ColorScheme::dark ? Appearance::dark : Appearance::light);
    };
    connect(&model_, &AppModel::colorSchemeChanged, this, apply);
    // Applied once now, since the signal only fires on later changes.
    apply();
}

void QuilloryApp::openWorkspace() {
    model_.refreshLoginItem();
    bringForward(main_);
}

void QuilloryApp::openSettings() {
    model_.refreshLoginItem();
    // A destroyed settings window clears the QPointer, so a new one is made on the next open.
    if (!settings_) {
        QWidget* view = SettingsWindow::make(model_);
        commands_->attach(view);
        settings_ = view;
    }
    bringForward(settings_);
}

bool QuilloryApp::hasVisibleWindows() const { return isOnScreen(main_) || isOnScreen(settings_); }

void QuilloryApp::reopen() {
    model_.refreshLoginItem();
    // The delegate may veto the reopen; it is told whether a window is already on screen.
    if (!delegate_->applicationShouldHandleReopen(hasVisibleWindows())) return;
    if (!hasVisibleWindows()) {
        bringForward(main_);
        return;
    }
    // The windows on screen come forward, the main window last so that it is in front.
    if (isOnScreen(settings_)) bringForward(settings_);
    if (isOnScreen(main_)) bringForward(main_);
}

}  // namespace quillory
