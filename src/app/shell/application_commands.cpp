#include "app/shell/application_commands.h"

#include "app/model/app_model.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace quillory {

namespace {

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
    AppModel* target = &model_;
    recording_ = command(this, QString(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [target] { target->toggleRecording(); });
    previous_ = command(this, tr("Previous Screenshot"), QKeySequence(Qt::CTRL | Qt::Key_Left), [target] { target->step(-1); });
    next_ = command(this, tr("Next Screenshot"), QKeySequence(Qt::CTRL | Qt::Key_Right), [target] { target->step(1); });
    // The instant, not the day's start: each choice is a new value, so the list is read again.
    today_ = command(this, tr("Today"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), [target] {
        target->setDay(target->timers().now());
    });
    settings_ = command(this, tr("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), std::move(openSettings));
    settings_->setMenuRole(QAction::PreferencesRole);
    close_ = command(this, tr("Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W), [] {
        if (QWidget* window = QApplication::activeWindow()) window->close();
    });
    quit_ = command(this, tr("Quit Quillory"), QKeySequence(Qt::CTRL | Qt::Key_Q), std::move(quit));
    quit_->setMenuRole(QAction::QuitRole);

    history_ = new QMenu(tr("History"));
    history_->addAction(recording_);
    history_->addSeparator();
    history_->addActions({previous_, next_, today_});
    application_ = new QMenu(QStringLiteral("Quillory"));
    application_->addActions({settings_, close_});
    application_->addSeparator();
    application_->addAction(quit_);

    connect(&model_, &AppModel::changed, this, &ApplicationCommands::update);
    update();
}

ApplicationCommands::~ApplicationCommands() {
    delete history_;
    delete application_;
}

void ApplicationCommands::update() {
    recording_->setText(model_.isRecording() ? tr("Pause Recording") : tr("Start Recording"));
    recording_->setEnabled(!model_.isDemo());
}

void ApplicationCommands::attach(QWidget* window) {
    window->addActions({recording_, previous_, next_, today_, settings_, close_, quit_});
    auto* bar = new QMenuBar(window);
    bar->setNativeMenuBar(true);
    bar->addMenu(application_);
    bar->addMenu(history_);
    // Without a global menu bar the shortcuts alone remain: the window's own top bar has the
    // recording button and the settings button.
    if (!bar->isNativeMenuBar()) bar->hide();
}

}  // namespace quillory
