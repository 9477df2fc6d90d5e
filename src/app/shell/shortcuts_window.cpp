/*
 * Shows keyboard shortcuts in a close-only dialog. Callers pass Sections of Entries, and entry()
 * turns a QAction into an Entry. The constructor makes each section a heading row spanning both
 * columns, with one child row per command and its keys. The tree is fully expanded and the first
 * command is made current.
 */
#include "app/shell/shortcuts_window.h"

#include "app/look/fonts.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillory {

QString ShortcutsWindow::keysText(const QList<QKeySequence>& keys) {
    QStringList written;
    // NativeText gives the platform's own spelling of each sequence; an empty list yields an empty
    // string.
    for (const QKeySequence& sequence : keys) written << sequence.toString(QKeySequence::NativeText);
    return written.join(tr(" or "));
}

ShortcutsWindow::Entry ShortcutsWindow::entry(const QAction* action) {
    QString title = action->text();
    // Removes mnemonic markers, so "&Open" is listed as "Open".
    title.remove(QLatin1Char('&'));
    return {title, keysText(action->shortcuts())};
}

ShortcutsWindow::ShortcutsWindow(std::vector<Section> sections, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget) {
    setWindowTitle(tr("Keyboard Shortcuts"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(12);

    list_->setAccessibleName(tr("Keyboard shortcuts"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({tr("Command"), tr("Keys")});
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(false);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformRowHeights(false);
    list_->setFrameShape(QFrame::NoFrame);
    const QFont heading = Fonts::system(13, QFont::DemiBold);
    for (const Section& section : sections) {
        auto* group = new QTreeWidgetItem(list_, {section.title});
        group->setFont(0, heading);
        // Only ItemIsEnabled is set, so a heading row cannot be selected.
        group->setFirstColumnSpanned(true);
        group->setFlags(Qt::ItemIsEnabled);
        for (const Entry& shortcut : section.entries) {
            new QTreeWidgetItem(group, {shortcut.title, shortcut.keys});
        }
    }
    list_->expandAll();
    // The first command of the first section becomes current; with no sections, or an empty first
    // section, child(0) is null and nothing is made current.
    if (QTreeWidgetItem* first = list_->topLevelItemCount() > 0 ? list_->topLevelItem(0)->child(0) : nullptr)
        list_->setCurrentItem(first);
    // Stretch factor 1 gives the list all the dialog's extra height.
    column->addWidget(list_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the RejectRole, so pressing it rejects and closes the dialog, as Escape does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    resize(460, 520);
}

}  // namespace quillory
