// The alert that stands between a destructive button and what it does: a title, a message,
// "Cancel" (also Escape and Return) and then the destructive action in red. It is modal to
// the window it belongs to; only the destructive button accepts it.
#pragma once

#include <QDialog>

class QPushButton;

namespace quillory {

class Confirmation : public QDialog {
    Q_OBJECT

public:
    Confirmation(const QString& title, const QString& message, const QString& action, QWidget* parent);

    QString message() const { return message_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* actionButton() const { return action_; }

private:
    void colourActionButton();

    QString message_;
    QPushButton* cancel_;
    QPushButton* action_;
};

}  // namespace quillory
