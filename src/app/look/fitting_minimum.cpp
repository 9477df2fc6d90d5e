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

}  // namespace

QSize of(QSize designed, QSize needed, QSize room) { return designed.boundedTo(room).expandedTo(needed); }

void follow(QWidget* window, QSize designed) { new Follower(window, designed); }

}  // namespace quillory::FittingMinimum
