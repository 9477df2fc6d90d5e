#include "app/settings/section_sidebar.h"

#include "app/look/accessible_list.h"
#include "app/look/fonts.h"
#include "app/look/palette.h"
#include "app/look/symbols.h"
#include "app/settings/row_pill.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace quillory {
namespace {

constexpr int symbolRole = Qt::UserRole + 1;
constexpr int sectionRole = Qt::UserRole + 2;

// Where a title starts in its pill: after the symbol, which grows with the text.
int textStart() { return 20 + Fonts::scaled(20); }

// A rounded pill per row: the hover fill under the pointer, a stronger fill when selected.
class SectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(PreferencesView::sidebarWidth, Fonts::scaled(SectionSidebar::rowHeight));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF pill = QRectF(option.rect).adjusted(10, 1, -10, -1);
        const bool selected = option.state & QStyle::State_Selected;
        RowPill::paint(*painter, option, pill);
        const QFont font = Fonts::system(13, selected ? QFont::Medium : QFont::Normal);
        const int side = Fonts::symbolSize(Fonts::system(15));
        const QRectF symbolBox(pill.left() + 10, pill.top(), Fonts::scaled(20), pill.height());
        Symbols::paint(*painter, symbolBox, index.data(symbolRole).toString(), side,
                       selected ? Palette::primary() : Palette::secondary());
        painter->setFont(font);
        painter->setPen(Palette::primary());
        const QRectF text = pill.adjusted(textStart(), 0, -8, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                        static_cast<int>(text.width())));
        painter->restore();
    }
};

}  // namespace

SectionSidebar::SectionSidebar(QWidget* parent) : QListWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new SectionDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAttribute(Qt::WA_Hover);
    // The sidebar's own fill shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSpacing(0);
    setAccessibleName(tr("Settings sections"));
    for (const PreferencesView::Section section : PreferencesView::allSections()) {
        auto* item = new QListWidgetItem(PreferencesView::title(section), this);
        item->setData(symbolRole, PreferencesView::symbol(section));
        item->setData(sectionRole, static_cast<int>(section));
    }
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) Q_EMIT chosen(selected());
    });
    // A screen reader chooses a row by selecting it (its toggle action), beside the chosen one
    // and without moving the current row: the row it selected becomes the one chosen, and the
    // chosen row toggled off stays chosen.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> items = selectedItems();
        QListWidgetItem* current = currentItem();
        if (items.isEmpty()) {
            if (current) current->setSelected(true);
            return;
        }
        const auto other = std::find_if(items.begin(), items.end(), [current](QListWidgetItem* item) { return item != current; });
        if (other != items.end()) setCurrentItem(*other);
    });
}

int SectionSidebar::neededWidth() {
    // The pill's insets, the symbol's room before the text and the text's trailing inset.
    int widest = 0;
    const QFontMetrics metrics(Fonts::system(13, QFont::Medium));
    for (const PreferencesView::Section section : PreferencesView::allSections())
        widest = std::max(widest, metrics.horizontalAdvance(PreferencesView::title(section)));
    return 10 + textStart() + widest + 8 + 10 + 1;
}

void SectionSidebar::select(PreferencesView::Section section) {
    const int row = static_cast<int>(section);
    if (currentRow() == row) return;
    const QSignalBlocker quiet(this);
    setCurrentRow(row);
}

PreferencesView::Section SectionSidebar::selected() const {
    const QListWidgetItem* item = currentItem();
    return item ? static_cast<PreferencesView::Section>(item->data(sectionRole).toInt()) : PreferencesView::Section::general;
}

void SectionSidebar::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    AccessibleList::focusCurrentItemSoon(this);
}

QItemSelectionModel::SelectionFlags SectionSidebar::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    // Exactly one section is always chosen: nothing beside the rows, and no Ctrl-click, clears it.
    if (!index.isValid()) return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    if (flags & QItemSelectionModel::Deselect || flags & QItemSelectionModel::Toggle)
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return flags;
}

}  // namespace quillory
