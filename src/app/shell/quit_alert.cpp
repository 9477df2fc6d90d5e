/*
 * Builds the modal question shown before quitting while recording, and asks it. make() assembles a
 * QMessageBox with the look's warning symbol, translated texts that depend on whether a tray item
 * exists, and two buttons tagged with object names. keepButton() and quitButton() find those
 * buttons again by name, and ask() runs the alert modally and compares the clicked button with the
 * quit button.
 */
#include "app/shell/quit_alert.h"

#include "app/look/fonts.h"
#include "app/look/palette.h"
#include "app/look/symbols.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace quillory {

namespace QuitAlert {

namespace {

// The object names are the only link between make() and the button lookups; renaming one breaks
// keepButton() or quitButton().
const char* const keepName = "keepRecording";
const char* const quitName = "quitQuillory";

}  // namespace

std::unique_ptr<QMessageBox> make(QWidget* parent, bool inTray) {
    auto alert = std::make_unique<QMessageBox>(parent);
    alert->setIcon(QMessageBox::Warning);
    // The look's own warning sign, sharp at every scale, in place of the style's picture.
    alert->setIconPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle"), 40, Palette::warning(),
                                         alert->devicePixelRatioF()));
    // Plain text, so a translation holding markup characters is shown as written.
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowTitle(QStringLiteral("Quillory"));
    alert->setText(QApplication::translate("QuitAlert", "Quillory is recording"));
    // Without a tray the closed window leaves Quillory running unseen; opening it again
    // brings the window back.
    alert->setInformativeText(
        inTray ? QApplication::translate("QuitAlert", "Quit, and nothing more is saved until Quillory is opened again. Closing the window instead "
                    "keeps it recording from the system tray.")
               : QApplication::translate("QuitAlert", "Quit, and nothing more is saved until Quillory is opened again. Closing the window instead "
                    "keeps it recording in the background."));
    QPushButton* keep = alert->addButton(QApplication::translate("QuitAlert", "Keep Recording"), QMessageBox::RejectRole);
    keep->setObjectName(keepName);
    QPushButton* quit = alert->addButton(QApplication::translate("QuitAlert", "Quit Quillory"), QMessageBox::AcceptRole);
    quit->setObjectName(quitName);
    // Pressing Ctrl+Q again while the question is shown chooses "Quit Quillory".
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    alert->setDefaultButton(keep);
    // Enter and Escape both keep recording; closing the alert by its window button also counts as
    // the escape button.
    alert->setEscapeButton(keep);
    // Qt's internal label names; if a style lacks them the labels keep their default fonts and
    // nothing else changes.
    if (auto* message = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        message->setFont(Fonts::style(Fonts::TextStyle::headline));
    if (auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setFont(Fonts::system(12));
    return alert;
}

QPushButton* keepButton(const QMessageBox& alert) { return alert.findChild<QPushButton*>(keepName); }

QPushButton* quitButton(const QMessageBox& alert) { return alert.findChild<QPushButton*>(quitName); }

bool ask(QWidget* parent, bool inTray) {
    const std::unique_ptr<QMessageBox> alert = make(parent, inTray);
    // Shown, raised and activated before exec() so the alert comes to the front even without a
    // visible parent.
    alert->show();
    alert->raise();
    alert->activateWindow();
    alert->exec();
    // Any outcome but the quit button, including Escape or closing the alert, answers false.
    return alert->clickedButton() == quitButton(*alert);
}

}  // namespace QuitAlert

}  // namespace quillory
