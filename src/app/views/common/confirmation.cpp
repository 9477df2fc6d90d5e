#include "app/views/common/confirmation.h"

#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/look.h"
#include "app/look/palette.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

namespace {

// The look both alerts share: `dialog` laid out, 380 wide, with the title as a centred heading
// and the message under it; returns the row for its buttons.
QHBoxLayout* layOut(QDialog& dialog, const QString& title, const QString& message) {
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setModal(true);

    auto* column = new QVBoxLayout(&dialog);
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
    column->addLayout(buttons);
    dialog.setFixedWidth(380);
    return buttons;
}

}  // namespace

Confirmation::Confirmation(const QString& title, const QString& message, const QString& action, QWidget* parent)
    : QDialog(parent), message_(message), cancel_(new QPushButton(tr("Cancel"), this)), action_(new QPushButton(action, this)) {
    QHBoxLayout* buttons = layOut(*this, title, message);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(action_, 1);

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
}

void Confirmation::colourActionButton() {
    QPalette colours = action_->palette();
    colours.setColor(QPalette::ButtonText, Palette::red());
    action_->setPalette(colours);
    action_->setFont(Fonts::system(13, QFont::DemiBold));
}

Notice::Notice(const QString& title, const QString& message, QWidget* parent)
    : QDialog(parent), message_(message), ok_(new QPushButton(tr("OK"), this)) {
    QHBoxLayout* buttons = layOut(*this, title, message);
    buttons->addStretch(1);
    buttons->addWidget(ok_, 1);
    buttons->addStretch(1);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    ok_->setFocus();
}

}  // namespace quillory
