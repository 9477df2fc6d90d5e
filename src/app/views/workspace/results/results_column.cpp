#include "app/views/workspace/results/results_column.h"

#include "app/look/accessible_list.h"
#include "app/look/palette.h"
#include "app/model/app_model.h"
#include "app/views/workspace/results/result_row.h"
#include "app/views/workspace/results/result_rows.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillory {
namespace {

// The list of the column: while it has the keyboard focus, arrows step the selection and
// Return, Enter or Space enlarge the selected screenshot. Its current result is the focus of
// assistive technologies only while the list has the keyboard focus: steps made from the
// search field move it without taking a screen reader away from the field.
class ResultList : public AccessibleList {
public:
    ResultList(AppModel& model, QWidget* parent) : AccessibleList(parent), model_(model) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Up: model_.step(1); return;
        case Qt::Key_Down: model_.step(-1); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (model_.selectedID()) model_.setShowsEnlarged(true);
            return;
        default: AccessibleList::keyPressEvent(event);
        }
    }

private:
    AppModel& model_;
};

}  // namespace

ResultsColumn::ResultsColumn(AppModel& model, WorkspaceState&, QWidget* parent)
    : QWidget(parent), model_(model), list_(new ResultList(model, this)), rows_(new ResultRows(model, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list_);

    list_->setFrameShape(QFrame::NoFrame);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    // The list's own selection and current row mirror the model's selection, so that the
    // accessibility bus hears of each step; only the model changes it.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFocusPolicy(Qt::TabFocus);
    list_->setAccessibleName(tr("Search results"));
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar's room is always kept: rows measured for one width keep their lines.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setResizeMode(QListView::Adjust);
    list_->setModel(rows_);
    look_ = new ResultRow(model_, *rows_, list_);
    list_->setItemDelegate(look_);

    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { clicked(index.row()); });
    connect(&model_, &AppModel::memoriesChanged, this, &ResultsColumn::listChanged);
    connect(&model_, &AppModel::selectedIDChanged, this, &ResultsColumn::selectionChanged);
    connect(&model_, &AppModel::queryChanged, this, &ResultsColumn::queryChanged);
    connect(&model_, &AppModel::changed, this, [this] {
        if (shown_) rows_->setShowsEarlier(model_.canShowEarlier());
    });
    // A row made current by the list itself (a press, Home, End, a page) selects its memory.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        const Memory* memory = current.isValid() ? rows_->memory(current.row()) : nullptr;
        if (memory && model_.selectedID() != memory->id) model_.setSelectedID(memory->id);
    });
    rows_->reload(false);
}

void ResultsColumn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::panel());
}

// A column that appears is a new one: the list now, at its top, whatever the last one showed.
void ResultsColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    rows_->setSelectedID(model_.selectedID());
    rows_->reload();
    rows_->setShowsEarlier(model_.canShowEarlier());
    markCurrent();
    list_->verticalScrollBar()->setValue(0);
}

void ResultsColumn::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (isVisible()) return;
    shown_ = false;
    rows_->reload(false);
    look_->forget();
}

void ResultsColumn::listChanged() {
    if (!shown_) return;
    // The owner's place in the list is kept; only a change of selection moves it.
    const int kept = list_->verticalScrollBar()->value();
    rows_->reload();
    markCurrent();
    if (kept > 0) {
        list_->doItemsLayout();
        list_->verticalScrollBar()->setValue(kept);
    }
}

void ResultsColumn::queryChanged() {
    look_->forget();
    if (shown_) rows_->remeasure();
}

void ResultsColumn::selectionChanged() {
    rows_->setSelectedID(model_.selectedID());
    markCurrent();
    // Only a column on screen follows; clearing the selection leaves it where it is.
    if (shown_ && model_.selectedID()) centreSelection();
}

void ResultsColumn::markCurrent() {
    QItemSelectionModel* marks = list_->selectionModel();
    const std::optional<std::string>& id = model_.selectedID();
    const std::optional<int> row = id ? rows_->rowOf(*id) : std::nullopt;
    if (!row) {
        marks->clear();
        return;
    }
    const QModelIndex index = rows_->index(*row);
    if (marks->currentIndex() == index && marks->isSelected(index)) return;
    marks->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void ResultsColumn::centreSelection() {
    const std::optional<std::string>& id = model_.selectedID();
    if (!id) return;
    const auto row = rows_->rowOf(*id);
    if (!row) return;
    list_->doItemsLayout();
    const QRect item = list_->visualRect(rows_->index(*row));
    if (!item.isValid()) return;
    const QRect card = look_->cardRect(item, *row);
    QScrollBar* bar = list_->verticalScrollBar();
    bar->setValue(bar->value() + card.center().y() - list_->viewport()->height() / 2);
}

void ResultsColumn::clicked(int row) {
    if (rows_->isEarlierRow(row)) {
        markCurrent();
        ModelTask::start([model = &model_](CancelToken) { return model->showEarlier(); });
        return;
    }
    if (const Memory* memory = rows_->memory(row)) model_.setSelectedID(memory->id);
}

}  // namespace quillory
