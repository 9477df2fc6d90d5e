// The keyboard shortcuts window (Ctrl+?): every key of the application in one list, by where
// it works, for desktops without a global menu bar where the commands would show theirs. It
// is a list that the arrow keys move through, so a screen reader reads each row with its keys.
#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QString>

#include <vector>

class QAction;
class QTreeWidget;

namespace quillory {

class ShortcutsWindow : public QDialog {
    Q_OBJECT

public:
    struct Entry {
        QString title;
        QString keys;
    };
    struct Section {
        QString title;
        std::vector<Entry> entries;
    };

    // The keys as the desktop writes them ("Ctrl+Shift+T"), several joined by " or ".
    static QString keysText(const QList<QKeySequence>& keys);
    static Entry entry(const QAction* action);

    explicit ShortcutsWindow(std::vector<Section> sections, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }

private:
    QTreeWidget* list_;
};

}  // namespace quillory
