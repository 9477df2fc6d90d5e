// The application's alerts, modal to the window they belong to, with a title, a message and
// their buttons under it:
//   Confirmation  stands between a destructive button and what it does: "Cancel" (also
//                 Escape and Return) and then the destructive action in red; only the
//                 destructive button accepts it.
//   Notice        tells how something the owner asked for in that window went wrong, in front
//                 of it: "OK" (also Escape and Return).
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

class Notice : public QDialog {
    Q_OBJECT

public:
    Notice(const QString& title, const QString& message, QWidget* parent);

    QString message() const { return message_; }
    QPushButton* okButton() const { return ok_; }

private:
    QString message_;
    QPushButton* ok_;
};

}  // namespace quillory
