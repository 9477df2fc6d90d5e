/*
 * Builds the application's commands as window-scoped actions and groups them into two menus. It
 * keeps the recording command's title and enabled state in step with the model through update(),
 * which runs on every model change. attach() puts all eight actions on a window so their shortcuts
 * work there, and offers the menus to a native menu bar that is hidden when the desktop has none.
 * The menus and the shortcuts window have no Qt parent, so the destructor deletes them.
 */
#include "app/shell/application_commands.h"

#include "app/model/app_model.h"
#include "app/shell/shortcuts_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace quillory {

namespace {

// Each command is owned by the owner and fires only while its window is active. Connecting with
// the owner as the context object drops the callback when the owner is destroyed.
QAction* command(QObject* owner, const QString& title, const QKeySequence& keys, std::function<void()> run) {
    auto* action = new QAction(title, owner);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, owner, std::move(run));
    return action;
}

}  // namespace

ApplicationCommands::ApplicationCommands(AppModel& model, std::function<void()> openSettings,
                                         std::function<void()> quit, QObject* parent)
    : QObject(parent), model_(model) {
    // The lambdas capture a pointer to the model rather than this. The model is a reference
    // member, so it cannot be captured by itself.
    AppModel* target = &model_;
    // The title starts empty because update(), run at the end of the constructor, sets it from the
    // recording state.
    recording_ = command(this, QString(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [target] { target->toggleRecording(); });
    previous_ = command(this, tr("Previous Screenshot"), QKeySequence(Qt::CTRL | Qt::Key_Left), [target] { target->step(-1); });
    next_ = command(this, tr("Next Screenshot"), QKeySequence(Qt::CTRL | Qt::Key_Right), [target] { target->step(1); });
    // The instant, not the day's start: each choice is a new value, so the list is read again.
    today_ = command(this, tr("Today"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), [target] {
        target->setDay(target->timers().now());
    });
    settings_ = command(this, tr("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), std::move(openSettings));
    // The menu role lets Qt move the action to the platform's usual place for preferences. The
    // role for quit below does the same.
    settings_->setMenuRole(QAction::PreferencesRole);
    close_ = command(this, tr("Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W), [] {
        if (QWidget* window = QApplication::activeWindow()) window->close();
    });
    quit_ = command(this, tr("Quit Quillory"), QKeySequence(Qt::CTRL | Qt::Key_Q), std::move(quit));
    quit_->setMenuRole(QAction::QuitRole);
    shortcuts_ = command(this, tr("Keyboard Shortcuts"), QKeySequence(Qt::CTRL | Qt::Key_Question), [this] { showShortcuts(); });

    // Neither menu has a parent, so the destructor deletes both.
    history_ = new QMenu(tr("History"));
    history_->addAction(recording_);
    history_->addSeparator();
    history_->addActions({previous_, next_, today_});
    // The application's name is left untranslated.
    application_ = new QMenu(QStringLiteral("Quillory"));
    application_->addActions({settings_, shortcuts_, close_});
    application_->addSeparator();
    application_->addAction(quit_);

    connect(&model_, &AppModel::changed, this, &ApplicationCommands::update);
    update();
}

ApplicationCommands::~ApplicationCommands() {
    // If the shortcuts window already closed and deleted itself, the QPointer is null and the
    // delete does nothing.
    delete shortcutsWindow_.data();
    delete history_;
    delete application_;
}

void ApplicationCommands::update() {
    recording_->setText(model_.isRecording() ? tr("Pause Recording") : tr("Start Recording"));
    // Recording can be toggled only outside demo mode and when the model gives no reason why it
    // cannot start.
    recording_->setEnabled(!model_.isDemo() && !model_.whyRecordingCannotStart());
}

void ApplicationCommands::attach(QWidget* window) {
    // The actions are added to the window itself, so their shortcuts keep working even when the
    // menu bar below is hidden.
    window->addActions({recording_, previous_, next_, today_, settings_, shortcuts_, close_, quit_});
    auto* bar = new QMenuBar(window);
    // The native bar is only requested. isNativeMenuBar() reads false afterwards when the desktop
    // offers no global menu bar.
    bar->setNativeMenuBar(true);
    bar->addMenu(application_);
    bar->addMenu(history_);
    // Without a global menu bar the shortcuts alone remain: the window's own top bar has the
    // recording button and the settings button.
    if (!bar->isNativeMenuBar()) bar->hide();
}

std::vector<ShortcutsWindow::Section> ApplicationCommands::shortcutSections() const {
    using Entry = ShortcutsWindow::Entry;
    // Formats a list of key sequences as one text for the entries written out by hand.
    const auto keys = [](std::initializer_list<QKeySequence> sequences) { return ShortcutsWindow::keysText(sequences); };
    std::vector<ShortcutsWindow::Section> sections;
    sections.push_back({QStringLiteral("Quillory"),
                        {ShortcutsWindow::entry(settings_), ShortcutsWindow::entry(shortcuts_),
                         ShortcutsWindow::entry(close_), ShortcutsWindow::entry(quit_)}});
    sections.push_back({tr("History"),
                        {{tr("Start or Pause Recording"), ShortcutsWindow::keysText(recording_->shortcuts())},
                         ShortcutsWindow::entry(previous_), ShortcutsWindow::entry(next_), ShortcutsWindow::entry(today_)}});
    sections.push_back({tr("Search and screenshots"),
                        {Entry{tr("Search"), keys({QKeySequence(Qt::CTRL | Qt::Key_F)})},
                         Entry{tr("Newer or older screenshot in the results"), keys({Qt::Key_Up, Qt::Key_Down})},
                         Entry{tr("Older or newer screenshot in the filmstrip"), keys({Qt::Key_Left, Qt::Key_Right})},
                         Entry{tr("Enlarge the selected screenshot"), keys({Qt::Key_Return, Qt::Key_Space})},
                         Entry{tr("Clear the search"), keys({Qt::Key_Escape})}}});
    sections.push_back({tr("Enlarged screenshot"),
                        {Entry{tr("Zoom In"), keys({QKeySequence(Qt::CTRL | Qt::Key_Equal)})},
                         Entry{tr("Zoom Out"), keys({QKeySequence(Qt::CTRL | Qt::Key_Minus)})},
                         Entry{tr("Fit"), keys({QKeySequence(Qt::CTRL | Qt::Key_0)})},
                         Entry{tr("Own size"), keys({QKeySequence(Qt::CTRL | Qt::Key_1)})},
                         Entry{tr("Done"), keys({Qt::Key_Return, Qt::Key_Escape})}}});
    sections.push_back({tr("Calendar"),
                        {Entry{tr("Another day or week"), tr("Arrow keys")},
                         Entry{tr("Another month"), keys({Qt::Key_PageUp, Qt::Key_PageDown})},
                         Entry{tr("Show the day"), keys({Qt::Key_Return, Qt::Key_Space})}}});
    return sections;
}

void ApplicationCommands::showShortcuts() {
    // An existing window is reused. After it closes, WA_DeleteOnClose deletes it and the QPointer
    // clears, so the next call builds a new one with freshly read sections.
    if (!shortcutsWindow_) {
        shortcutsWindow_ = new ShortcutsWindow(shortcutSections(), QApplication::activeWindow());
        shortcutsWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    shortcutsWindow_->show();
    shortcutsWindow_->raise();
    shortcutsWindow_->activateWindow();
}

}  // namespace quillory
