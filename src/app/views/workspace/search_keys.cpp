/*
 * Filters key presses on the search field and turns some of them into list commands on the
 * AppModel. install and remove add and drop the filter at most once; handle decides per key, and a
 * Return typed before the list answers the current filters is held as a snapshot of query, day and
 * app filter. followList, run on each model change, drops the held Return when the filters have
 * moved on, and enlarges the selection once the list answers them, checking focus and lens again.
 */
#include "app/views/workspace/search_keys.h"

#include "app/model/app_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace quillory {

SearchKeys::SearchKeys(AppModel& model, QWidget* window, QLineEdit* field, QObject* parent)
    : QObject(parent), model_(model), window_(window), field_(field) {
    connect(&model_, &AppModel::changed, this, &SearchKeys::followList);
}

// The QPointer field_ is null when the field is already gone, and then nothing is removed.
SearchKeys::~SearchKeys() { remove(); }

void SearchKeys::install() {
    if (installed_ || !field_) return;
    field_->installEventFilter(this);
    installed_ = true;
}

void SearchKeys::remove() {
    if (installed_ && field_) field_->removeEventFilter(this);
    installed_ = false;
    // Removing also forgets a held Return, so a later list change cannot enlarge anything.
    heldReturn_.reset();
}

bool SearchKeys::fieldIsEdited() const {
    // The field counts as edited only while its top-level window is the active one and the field
    // itself has the focus.
    return window_ && field_ && QApplication::activeWindow() == window_->window() && field_->hasFocus();
}

bool SearchKeys::handle(const QKeyEvent& event) {
    // The keypad flag comes with arrow keys on some keyboards; Caps Lock is no modifier here.
    constexpr Qt::KeyboardModifiers counted = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((event.modifiers() & counted) != Qt::NoModifier) return false;
    if (!fieldIsEdited() || model_.lens() == Lens::ask) return false;
    switch (event.key()) {
    case Qt::Key_Up:
        model_.step(1);
        return true;
    case Qt::Key_Down:
        model_.step(-1);
        return true;
    case Qt::Key_Return:
        if (!model_.listAnswersFilters()) {
            // The selection is still the one of the list before what was just typed.
            heldReturn_ = filters();
            return true;
        }
        // With nothing selected, Return passes on to the field.
        if (!model_.selected()) return false;
        model_.setShowsEnlarged(true);
        return true;
    case Qt::Key_Escape:
        // Escape on an empty query passes on to the field.
        if (model_.query().isEmpty()) return false;
        model_.setQuery({});
        return true;
    default:
        return false;
    }
}

Filters SearchKeys::filters() const { return {model_.query(), model_.day(), model_.appFilter()}; }

void SearchKeys::followList() {
    if (!heldReturn_) return;
    // Typed on, or filtered otherwise: the Return was for a list that will not come.
    if (*heldReturn_ != filters()) {
        heldReturn_.reset();
        return;
    }
    // Same filters but the list is not read yet: the Return stays held for a later change.
    if (!model_.listAnswersFilters()) return;
    heldReturn_.reset();
    if (fieldIsEdited() && model_.lens() != Lens::ask && model_.selected()) model_.setShowsEnlarged(true);
}

bool SearchKeys::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the field are handled; a true result from handle stops the key there.
    if (watched == field_ && event->type() == QEvent::KeyPress) return handle(*static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

}  // namespace quillory
