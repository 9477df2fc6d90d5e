#include "app/views/timeline/session_timeline_view.h"

#include "app/look/motion.h"
#include "app/look/palette.h"
#include "app/model/app_model.h"
#include "app/views/common/spinner.h"
#include "app/views/timeline/session_column.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

namespace quillory {
namespace {

// The window's background over the column, fading out as the first stretches come in.
class Veil : public QWidget {
public:
    explicit Veil(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void setOpacity(qreal opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.fillRect(rect(), Palette::background());
    }

private:
    qreal opacity_ = 1;
};

// The column's scroll area. Rows far from the visible band are let go; when the row that holds
// the focus goes, the focus passes to the next row without scrolling to it, so the list stays
// where it was put (a focus moved by Tab still brings its row into view).
class RowsArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override {
        const QWidget* leaving = QApplication::focusWidget();
        if (leaving && !leaving->isVisible() && isAncestorOf(leaving)) return QWidget::focusNextPrevChild(next);
        return QScrollArea::focusNextPrevChild(next);
    }
};

}  // namespace

SessionTimelineView::SessionTimelineView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), scroll_(new RowsArea(this)), column_(new SessionColumn(model)),
      spinner_(new Spinner(Spinner::Size::regular, this)), veil_(nullptr), scrolling_(new QVariantAnimation(this)),
      fading_(new QVariantAnimation(this)) {
    // Not a stop of its own: Tab goes straight to what it holds, which it scrolls into view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(false);
    scroll_->setWidget(column_);
    // The window's background behind the rows, also where the lens is drawn on its own.
    scroll_->viewport()->setBackgroundRole(QPalette::Base);
    scroll_->viewport()->setAutoFillBackground(true);
    column_->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    veil_ = new Veil(scroll_->viewport());
    spinner_->hide();

    QScrollBar* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        column_->setBand(value, scroll_->viewport()->height());
    });
    scrolling_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scrolling_, &QVariantAnimation::valueChanged, this, [bar](const QVariant& value) { bar->setValue(value.toInt()); });
    fading_->setEasingCurve(QEasingCurve::OutCubic);
    fading_->setStartValue(1.0);
    fading_->setEndValue(0.0);
    connect(fading_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { static_cast<Veil*>(veil_)->setOpacity(value.toReal()); });
    connect(fading_, &QVariantAnimation::finished, veil_, &QWidget::hide);

    connect(&model_, &AppModel::sessionsChanged, this, &SessionTimelineView::sessionsChanged);
    connect(&model_, &AppModel::isGroupingChanged, this, &SessionTimelineView::groupingChanged);
    connect(&model_, &AppModel::selectedIDChanged, this, [this] { follow(model_.selectedID(), true); });
    connect(&model_, &AppModel::dayChanged, column_, &SessionColumn::reload);
    connect(&model_, &AppModel::timeZoneChanged, column_, &SessionColumn::reload);

    column_->reload();
    count_ = model_.sessions().size();
    groupingChanged();
}

const Session* SessionTimelineView::session(const std::vector<Session>& sessions, double holding) {
    const auto found = std::find_if(sessions.begin(), sessions.end(), [holding](const Session& session) {
        return session.start <= holding && session.end >= holding;
    });
    return found == sessions.end() ? nullptr : &*found;
}

const Session* SessionTimelineView::session(double holding) const { return session(model_.sessions(), holding); }

bool SessionTimelineView::showsDays() const { return column_->showsDays(); }

bool SessionTimelineView::showsColumn() const { return !column_->isHidden(); }

void SessionTimelineView::follow(const std::optional<std::string>& id, bool animated) {
    if (!id) return;
    const std::optional<Memory> selected = model_.selected();
    if (!selected || selected->id != *id) return;
    const Session* stretch = session(selected->timestamp);
    if (!stretch || stretch->id == followed_) return;
    // Off screen nothing can be centred; showing the lens follows again.
    if (!isVisible()) return;
    followed_ = stretch->id;
    const std::optional<QRect> row = column_->rowRect(stretch->id);
    if (!row) return;
    scrollTo(row->top() + row->height() / 2 - scroll_->viewport()->height() / 2, animated);
}

void SessionTimelineView::scrollTo(int value, bool animated) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int target = std::clamp(value, bar->minimum(), bar->maximum());
    scrolling_->stop();
    const int duration = animated ? Motion::duration(200) : 0;
    if (duration == 0 || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    scrolling_->setDuration(duration);
    scrolling_->setStartValue(bar->value());
    scrolling_->setEndValue(target);
    scrolling_->start();
}

void SessionTimelineView::sessionsChanged() {
    // The owner's scroll must not fight an animation towards a row that may have moved.
    scrolling_->stop();
    // Shown first: a hidden column's new height would not reach the scroll bar yet.
    groupingChanged();
    column_->reload();
    column_->setBand(scroll_->verticalScrollBar()->value(), scroll_->viewport()->height());
    const std::size_t count = model_.sessions().size();
    if (count != count_) {
        const bool first = count_ == 0;
        count_ = count;
        followed_.reset();
        follow(model_.selectedID(), false);
        if (first && count > 0) fadeIn();
    }
}

void SessionTimelineView::groupingChanged() {
    const bool waiting = model_.isGrouping() && model_.sessions().empty();
    spinner_->setVisible(waiting);
    column_->setHidden(waiting);
}

void SessionTimelineView::fadeIn() {
    const int duration = Motion::duration(150);
    if (duration == 0 || !isVisible()) return;
    static_cast<Veil*>(veil_)->setOpacity(1);
    veil_->setGeometry(scroll_->viewport()->rect());
    veil_->show();
    veil_->raise();
    fading_->stop();
    fading_->setDuration(duration);
    fading_->start();
}

void SessionTimelineView::fitColumn() {
    column_->setColumnWidth(scroll_->viewport()->width());
    column_->setBand(scroll_->verticalScrollBar()->value(), scroll_->viewport()->height());
    veil_->setGeometry(scroll_->viewport()->rect());
}

void SessionTimelineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scroll_->setGeometry(rect());
    // A shorter or taller pane (the window resized) could leave the stretch cut off: centre it
    // again at once, now that the scroll bar knows the new range.
    if (event->oldSize().height() != event->size().height() && followed_) {
        scrolling_->stop();
        followed_.reset();
        follow(model_.selectedID(), false);
    }
    const QSize side = spinner_->sizeHint();
    spinner_->setGeometry(QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
}

void SessionTimelineView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once the pane has its size: centre the selection's stretch, without animation.
    QMetaObject::invokeMethod(
        this, [this] { follow(model_.selectedID(), false); }, Qt::QueuedConnection);
}

bool SessionTimelineView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) fitColumn();
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillory
