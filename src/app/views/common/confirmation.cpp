#include "app/views/common/confirmation.h"

#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/look.h"
#include "app/look/palette.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

Confirmation::Confirmation(const QString& title, const QString& message, const QString& action, QWidget* parent)
    : QDialog(parent), message_(message), cancel_(new QPushButton(tr("Cancel"), this)), action_(new QPushButton(action, this)) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(8);
    auto* heading = new Label(title, 15, QFont::DemiBold);
    heading->setWrapping(true);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto* text = new Label(message, 13, QFont::Normal, Palette::secondary);
    text->setWrapping(true);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addSpacing(14);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(action_, 1);
    column->addLayout(buttons);

    // Escape takes the safe way out, and so does Return unless the owner moved the focus to
    // the action: Return presses the focused button, as everywhere on the desktop.
    cancel_->setDefault(false);
    cancel_->setAutoDefault(true);
    action_->setAutoDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(action_, &QPushButton::clicked, this, &QDialog::accept);
    colourActionButton();
    connect(&Look::instance(), &Look::appearanceChanged, this, &Confirmation::colourActionButton);
    cancel_->setFocus();
    setFixedWidth(380);
}

void Confirmation::colourActionButton() {
    QPalette colours = action_->palette();
    colours.setColor(QPalette::ButtonText, Palette::red());
    action_->setPalette(colours);
    action_->setFont(Fonts::system(13, QFont::DemiBold));
}

}  // namespace quillory
