#include "app/look/fitting_minimum.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace quillory::FittingMinimum {
namespace {

// The room of the window's screen, less the frame the window system draws around it once it
// is known.
QSize roomFor(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    return screen->availableGeometry().size() - frame.expandedTo(QSize(0, 0));
}

class Follower : public QObject {
public:
    Follower(QWidget* window, QSize designed) : QObject(window), window_(window), designed_(designed) {
        window->installEventFilter(this);
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            if (QWindow* handle = window_->windowHandle(); handle && !screenWatched_) {
                screenWatched_ = true;
                connect(handle, &QWindow::screenChanged, this, [this] { update(); });
            }
            update();
            break;
        // The window system tells the frame it drew around the window with a move.
        case QEvent::Move:
        case QEvent::LayoutRequest: update(); break;
        default: break;
        }
        return false;
    }

private:
    void update() {
        const QLayout* layout = window_->layout();
        const QSize needed = layout ? layout->totalMinimumSize() : window_->minimumSizeHint();
        const QSize minimum = of(designed_, needed.expandedTo(QSize(0, 0)), roomFor(window_));
        if (window_->minimumSize() != minimum) window_->setMinimumSize(minimum);
    }

    QPointer<QWidget> window_;
    QSize designed_;
    bool screenWatched_ = false;
};

// Fits a window that is about to open into its screen, and once more when its frame is known.
class Opener : public QObject {
public:
    Opener(QWidget* window, QSize designed) : QObject(window), window_(window), designed_(designed) {
        fit();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Some window systems know the frame as the window shows, others tell it with a move.
        const bool told = event->type() == QEvent::Show || event->type() == QEvent::Move;
        if (watched != window_ || !told || !window_->isVisible()) return false;
        if (window_->frameGeometry().size() == window_->size()) return false;
        // The owner's own size is theirs to keep.
        if (window_->size() == given_) fit();
        deleteLater();
        return false;
    }

private:
    void fit() {
        given_ = of(designed_, window_->minimumSize(), roomFor(window_));
        window_->resize(given_);
    }

    QPointer<QWidget> window_;
    QSize designed_;
    QSize given_;
};

}  // namespace

QSize of(QSize designed, QSize needed, QSize room) { return designed.boundedTo(room).expandedTo(needed); }

void follow(QWidget* window, QSize designed) { new Follower(window, designed); }

void open(QWidget* window, QSize designed) { new Opener(window, designed); }

}  // namespace quillory::FittingMinimum
