// The settings window's sidebar: one row per section with its symbol and title, exactly one
// of them selected. Clicks and the arrow keys choose a section; clicking beside the rows
// keeps the one there is. Screen readers meet a list named "Settings sections" whose chosen
// section is its selected item, which takes their focus with the list.
#pragma once

#include "app/settings/preferences_view.h"

#include <QListWidget>

namespace quillory {

class SectionSidebar : public QListWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 32;

    explicit SectionSidebar(QWidget* parent = nullptr);

    // The width that shows every section's title whole, at the text scale in force.
    static int neededWidth();
    void select(PreferencesView::Section section);
    PreferencesView::Section selected() const;

Q_SIGNALS:
    void chosen(quillory::PreferencesView::Section section);

protected:
    void focusInEvent(QFocusEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
};

}  // namespace quillory
