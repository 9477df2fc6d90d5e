/*
 * Finds the window to draw and writes it as a PNG file, and runs the snapshot sequence.
 * snapshotWhenAsked attaches a SnapshotStarter to the view, which starts a ModelTask on the view's
 * first show. The task fixes the appearance, sleeps the hold, calls prepare, sleeps 2.5 seconds,
 * writes the file and quits. The starter is the view's child, so destroying the view cancels the
 * task's waits.
 */
#include "app/views/common/snapshot_when_asked.h"

#include "app/model/app_model.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QSaveFile>
#include <QWidget>
#include <QWindow>

#include <iostream>

namespace quillory {

namespace Snapshot {

namespace {

// Tool, popup, tooltip, splash-screen and drawer windows count as panels and are passed over when
// a window is chosen.
bool isPanel(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Drawer;
}

// A window-modal window counts as a sheet even when its type is not Qt::Sheet, which is how
// Confirmation and Notice qualify.
bool isSheet(const QWidget* window) {
    return window->windowType() == Qt::Sheet || window->windowModality() == Qt::WindowModal;
}

// The application's visible windows in the order they were made.
QList<QWidget*> visibleWindows() {
    const QWidgetList widgets = QApplication::topLevelWidgets();
    QList<QWidget*> windows;
    // The outer loop over native windows sets the order; a widget without a matching native handle
    // is never listed.
    for (QWindow* handle : QGuiApplication::topLevelWindows()) {
        for (QWidget* widget : widgets) {
            if (widget->windowHandle() == handle && widget->isVisible()) windows << widget;
        }
    }
    return windows;
}

QWidget* windowToDraw(const QStringList& shown) {
    const QList<QWidget*> windows = visibleWindows();
    if (shown.contains(QStringLiteral("enlarged"))) {
        for (QWidget* window : windows)
            if (isSheet(window)) return window;
    }
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && !isPanel(active)) return active;
    for (QWidget* window : windows)
        if (qobject_cast<QMainWindow*>(window)) return window;
    for (QWidget* window : windows)
        if (!isPanel(window)) return window;
    return nullptr;
}

}  // namespace

std::optional<QString> write(const QString& path, const QStringList& shown) {
    QWidget* window = windowToDraw(shown);
    if (!window) return QStringLiteral("no window to draw");
    // grab() paints the widgets themselves, so whatever covers the window on screen does not
    // matter; what is pending (layouts, posted updates) is done first.
    if (QLayout* layout = window->layout()) layout->activate();
    QCoreApplication::sendPostedEvents();

    const QPixmap picture = window->grab();
    if (picture.isNull()) return QStringLiteral("no bitmap for the view");
    QByteArray png;
    QBuffer buffer(&png);
    // Encoding into memory first means a failed encode never touches the file at `path`.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG") || png.isEmpty())
        return QStringLiteral("the view would not encode");

    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a short write or
    // a failed commit leaves any earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace Snapshot

namespace {

QCoro::Task<> snapshotSequence(AppModel* model, QPointer<QWidget> view, std::function<void()> prepare,
                               std::function<void()> quit, CancelToken token) {
    const QStringList arguments = model->services().arguments;
    const QString path = Snapshot::value(QStringLiteral("--snapshot"), arguments).value_or(QString());
    // The appearance is fixed before any wait, so the whole run, prepare included, is drawn in it.
    if (const auto appearance = Snapshot::appearance(arguments)) {
        model->fixAppearance(*appearance == Snapshot::Appearance::dark ? ColorScheme::dark : ColorScheme::light);
    }
    // A wait cut short by the view going away is not looked at: the sequence goes on.
    co_await model->timers().sleep(Snapshot::hold(arguments), token);
    // prepare runs only while the view still exists; the QPointer turns null once the view is
    // destroyed.
    if (view) prepare();
    co_await model->timers().sleep(2.5, token);
    if (const auto failure = Snapshot::write(path, Snapshot::shown(arguments)))
        std::cerr << "snapshot: " << failure->toStdString() << '\n';
    quit();
}

// Starts the sequence when its view is first shown; cancels its waits when the view goes.
class SnapshotStarter : public QObject {
public:
    SnapshotStarter(QWidget* view, AppModel& model, std::function<void()> prepare, std::function<void()> quit)
        : QObject(view), view_(view), model_(&model), prepare_(std::move(prepare)), quit_(std::move(quit)) {
        // An already visible view starts the sequence at once; otherwise the filter waits for its
        // first Show event.
        if (view->isVisible()) {
            start();
        } else {
            view->installEventFilter(this);
        }
    }
    // Cancelling here ends the pending sleeps; as the view's child, the starter is destroyed with
    // it.
    ~SnapshotStarter() override { task_.cancel(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Show && !task_) {
            // The filter is removed at once, so later shows of the view never restart the
            // sequence.
            view_->removeEventFilter(this);
            start();
        }
        return false;
    }

private:
    void start() {
        // Copies are captured by value so the task needs nothing from the starter, which may be
        // destroyed while the task runs.
        AppModel* model = model_;
        QPointer<QWidget> view = view_;
        auto prepare = prepare_;
        auto quit = quit_;
        task_ = ModelTask::start([model, view, prepare, quit](CancelToken token) {
            return snapshotSequence(model, view, prepare, quit, token);
        });
    }

    QWidget* view_;
    AppModel* model_;
    std::function<void()> prepare_;
    std::function<void()> quit_;
    ModelTask task_;
};

}  // namespace

void snapshotWhenAsked(QWidget* view, AppModel& model, bool enabled, std::function<void()> prepare,
                       std::function<void()> quit) {
    // When the arguments give no value for --snapshot, no starter is made and the view is left
    // untouched.
    if (!enabled || !Snapshot::value(QStringLiteral("--snapshot"), model.services().arguments)) return;
    new SnapshotStarter(view, model, std::move(prepare), std::move(quit));
}

}  // namespace quillory
