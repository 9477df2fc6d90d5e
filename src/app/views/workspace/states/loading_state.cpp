/*
 * Shows a spinner above one line of text, the pair held in the vertical middle of the pane by
 * equal stretches above and below. follow() picks the line from whether the model's query is
 * empty, once at construction and again on each queryChanged signal.
 */
#include "app/views/workspace/states/loading_state.h"

#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/views/common/spinner.h"

#include <QVBoxLayout>

namespace quillory {

LoadingState::LoadingState(AppModel& model, WorkspaceState&, QWidget* parent)
    : QWidget(parent),
      model_(model),
      spinner_(new Spinner(Spinner::Size::regular, this)),
      text_(new Label(QString(), 14, QFont::Normal, Palette::secondary, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addWidget(text_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Called before connecting so that the text is set even if the query never changes.
    follow();
    connect(&model_, &AppModel::queryChanged, this, &LoadingState::follow);
}

QString LoadingState::text() const { return text_->text(); }

void LoadingState::follow() {
    text_->setText(model_.query().isEmpty() ? tr("Looking through your history…") : tr("Searching…"));
}

}  // namespace quillory
