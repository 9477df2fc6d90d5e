/*
 * Hosts a first-run view in a margin-free column and shows it only while the stored flags say the
 * library is empty.
 */
#include "app/views/empty_state.h"

#include "app/views/first_run_view.h"

#include <QVBoxLayout>

namespace quillory {

EmptyState::EmptyState(AppModel& model, WorkspaceState&, QWidget* parent)
    : QWidget(parent), firstRun_(new FirstRunView(model, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(firstRun_);
    firstRun_->hide();
}

void EmptyState::setFlags(const Flags& flags) {
    flags_ = flags;
    firstRun_->setVisible(flags.libraryEmpty);
}

}  // namespace quillory
