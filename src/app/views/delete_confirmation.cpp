/*
 * Builds a fixed-width modal dialog with a centred title, a wrapped explanation in the secondary
 * colour and two equal-width buttons. Cancel rejects the dialog and the delete button accepts it,
 * so the caller learns the choice from the dialog's result. The delete button's red text and
 * semibold font are applied at construction and again on every appearance change from the shared
 * Look, because the red is read from the palette only at that moment.
 */
#include "app/views/delete_confirmation.h"

#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/look.h"
#include "app/look/palette.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

DeleteConfirmation::DeleteConfirmation(QWidget* parent)
    : QDialog(parent), cancel_(new QPushButton(tr("Cancel"), this)), delete_(new QPushButton(tr("Delete Screenshot"), this)) {
    setWindowTitle(tr("Delete this screenshot?"));
    setWindowModality(Qt::WindowModal);
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(8);
    auto* title = new Label(tr("Delete this screenshot?"), 15, QFont::DemiBold);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* message = new Label(tr("The image and its recognized text will be permanently removed from Quillory."), 13,
                              QFont::Normal, Palette::secondary);
    message->setWrapping(true);
    message->setAlignment(Qt::AlignHCenter);
    column->addWidget(message);
    column->addSpacing(14);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(delete_, 1);
    column->addLayout(buttons);

    // Cancel is the auto-default button and the delete button is not, and Cancel takes focus, so
    // pressing Return in the dialog cancels rather than deletes.
    cancel_->setDefault(false);
    cancel_->setAutoDefault(true);
    delete_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(delete_, &QPushButton::clicked, this, &QDialog::accept);
    colourDeleteButton();
    connect(&Look::instance(), &Look::appearanceChanged, this, &DeleteConfirmation::colourDeleteButton);
    cancel_->setFocus();
    setFixedWidth(380);
}

void DeleteConfirmation::colourDeleteButton() {
    // The button's own palette is copied and changed, so only its text colour differs from the
    // inherited one.
    QPalette colours = delete_->palette();
    colours.setColor(QPalette::ButtonText, Palette::red());
    delete_->setPalette(colours);
    delete_->setFont(Fonts::system(13, QFont::DemiBold));
}

}  // namespace quillory
