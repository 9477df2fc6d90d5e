/*
 * A dialog for choosing an application to exclude. The constructor builds the layout and starts
 * gathering the choices on a QtConcurrent thread. When that finishes, setChoices fills the list
 * with one item per choice, putting the id, icon and badge into item roles that ChoiceDelegate
 * paints. filter hides the rows that do not match the search and switches a stacked page between
 * the list and a message. take and chooseFile both set chosen_ and accept, and the owner reads the
 * result through chosen().
 */
#include "app/settings/application_picker.h"

#include "app/look/app_icon.h"
#include "app/look/card.h"
#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/model/app_model.h"
#include "app/settings/exclude_application.h"
#include "app/settings/row_pill.h"
#include "platform/desktop/desktop_entries.h"

#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quillory {
namespace {

// Custom item roles for the desktop-file id and the badge text. They sit above Qt::UserRole so
// they never clash with Qt's own roles.
constexpr int idRole = Qt::UserRole + 1;
constexpr int badgeRole = Qt::UserRole + 2;

// An application per row: its icon, its name over its id, and "Open" or "Excluded" at the end.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Every row is 46 px tall and as wide as the view; with uniform item sizes, the view
        // applies this one hint to all rows.
        return QSize(option.rect.width(), 46);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The pill is inset 6 px on each side and 1 px at the top and bottom, so neighbouring
        // rows' pills never touch.
        const QRectF pill = QRectF(option.rect).adjusted(6, 1, -6, -1);
        const bool enabled = option.state & QStyle::State_Enabled;
        RowPill::paint(*painter, option, pill);
        // Excluded rows have no item flags and so arrive disabled; everything after the pill is
        // drawn at half opacity.
        if (!enabled) painter->setOpacity(0.5);
        const QString name = index.data(Qt::DisplayRole).toString();
        // A 28 px icon box, 10 px in from the pill's left edge and centred vertically.
        const QRectF iconBox(pill.left() + 10, pill.center().y() - 14, 28, 28);
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (icon.isNull()) {
            // With no icon, a placeholder based on the name is drawn, 2 px smaller on each side.
            AppIcons::paintPlaceholder(*painter, iconBox.adjusted(2, 2, -2, -2), name);
        } else {
            icon.paint(painter, iconBox.toRect());
        }

        const QString badge = index.data(badgeRole).toString();
        const QFont badgeFont = Fonts::system(11);
        // The badge's text advance plus 12 px of padding; for example, a 40 px word needs 52 px.
        // It is 0 when there is no badge, so the text gets that room.
        const int badgeWidth = badge.isEmpty() ? 0 : QFontMetrics(badgeFont).horizontalAdvance(badge) + 12;
        // The text box starts 10 px right of the icon and stops 10 px short of the badge; those
        // two gaps are the 20 subtracted here.
        const QRectF text(iconBox.right() + 10, pill.top() + 5, pill.right() - iconBox.right() - 20 - badgeWidth,
                          pill.height() - 10);
        const QFont nameFont = Fonts::system(13);
        const QFont idFont = Fonts::system(11);
        painter->setFont(nameFont);
        painter->setPen(Palette::primary());
        // The name fills the upper half aligned to its bottom and the id fills the lower half
        // aligned to its top, so the two lines meet at the middle of the row.
        const QRectF top(text.left(), text.top(), text.width(), text.height() / 2 + 1);
        painter->drawText(top, Qt::AlignLeft | Qt::AlignBottom,
                          QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, static_cast<int>(top.width())));
        painter->setFont(idFont);
        painter->setPen(Palette::secondary());
        const QRectF bottom(text.left(), top.bottom() + 1, text.width(), text.height() / 2 - 2);
        painter->drawText(bottom, Qt::AlignLeft | Qt::AlignTop,
                          QFontMetrics(idFont).elidedText(index.data(idRole).toString(), Qt::ElideMiddle,
                                                          static_cast<int>(bottom.width())));
        if (!badge.isEmpty()) {
            painter->setFont(badgeFont);
            // The badge box ends 4 px inside the pill's right edge and is drawn with the secondary
            // pen that is still set from the id line.
            painter->drawText(QRectF(pill.right() - badgeWidth - 4, pill.top(), badgeWidth, pill.height()),
                              Qt::AlignRight | Qt::AlignVCenter, badge);
        }
        // Restoring undoes the opacity, fonts and pens, so the next row is painted from the same
        // starting state.
        painter->restore();
    }
};

}  // namespace

ApplicationPicker::ApplicationPicker(AppModel& model, QWidget* parent)
    : QDialog(parent), search_(new QLineEdit), pages_(new QStackedWidget), list_(new QListWidget),
      empty_(new Label(QString(), 13, QFont::Normal, Palette::secondary)), file_(new QPushButton(tr("Choose a File\u2026"))),
      cancel_(new QPushButton(tr("Cancel"))), exclude_(new QPushButton(tr("Exclude"))) {
    setWindowTitle(tr("Exclude an application"));
    // Window-modal: only the parent's window is blocked while the picker is open.
    setWindowModality(Qt::WindowModal);
    resize(460, 540);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    column->addWidget(new Label(tr("Exclude an application"), 15, QFont::DemiBold));
    auto* explanation = new Label(tr("Quillory skips every capture while it has a window on screen."), 12, QFont::Normal,
                                  Palette::secondary);
    explanation->setWrapping(true);
    column->addWidget(explanation);
    column->addSpacing(2);
    search_->setPlaceholderText(tr("Search applications"));
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(tr("Search applications"));
    column->addWidget(search_);

    list_->setFrameShape(QFrame::NoFrame);
    list_->setItemDelegate(new ChoiceDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->viewport()->setAttribute(Qt::WA_Hover);
    list_->setAccessibleName(tr("Applications"));
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    list_->setContentsMargins(0, 4, 0, 4);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWrapping(true);
    pages_->addWidget(list_);
    pages_->addWidget(empty_);
    // A boxed list, like the settings' panels.
    card(pages_, 10, Palette::controlBackground);
    column->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    file_->setToolTip(tr("Pick an application's desktop entry file"));
    buttons->addWidget(file_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(exclude_);
    column->addLayout(buttons);
    exclude_->setDefault(true);
    // Exclude stays disabled until a row is selected; the selection handler below enables it.
    exclude_->setEnabled(false);

    connect(search_, &QLineEdit::textChanged, this, &ApplicationPicker::filter);
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { exclude_->setEnabled(!list_->selectedItems().isEmpty()); });
    // Activating a row (double click or Enter) takes the same path as the Exclude button.
    connect(list_, &QListWidget::itemActivated, this, &ApplicationPicker::take);
    connect(exclude_, &QPushButton::clicked, this, &ApplicationPicker::take);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(file_, &QPushButton::clicked, this, &ApplicationPicker::chooseFile);
    // Nothing has been gathered yet, so this shows the "Looking for applications…" page.
    filter();

    // The installed entries may take a moment to read, and the window list is the display
    // server's: neither on the GUI thread.
    const std::shared_ptr<ScreenSource> screen = model.services().screen;
    // The worker lambda below captures only these copies, so the background thread never touches
    // the model or the dialog.
    const QStringList excluded = model.excludedBundles();
    auto* gathering = new QFutureWatcher<std::vector<ApplicationChoice>>(this);
    // The watcher is a child of the dialog, so it and this connection go away if the dialog is
    // destroyed first. The handler runs on the dialog's GUI thread, where changing the list is
    // allowed.
    connect(gathering, &QFutureWatcher<std::vector<ApplicationChoice>>::finished, this, [this, gathering] {
        setChoices(gathering->result());
        // deleteLater, because the watcher is still inside its own finished signal at this point.
        gathering->deleteLater();
    });
    gathering->setFuture(QtConcurrent::run([screen, excluded] {
        std::vector<ScreenWindow> windows;
        try {
            // A missing screen source, or one that reports itself unavailable, is not asked for
            // windows, so the list holds only installed applications.
            if (screen && !screen->unavailableReason()) windows = screen->windows();
        } catch (const std::exception&) {
            // No window list: the installed applications alone.
        }
        // Runs on the pool thread and reads the process-wide catalogue's current entries.
        return ApplicationChoices::gather(*ApplicationChoices::catalogue().entries(), windows, excluded);
    }));
}

void ApplicationPicker::setChoices(std::vector<ApplicationChoice> choices) {
    choices_ = std::move(choices);
    gathered_ = true;
    // The old items are cleared, so a later call rebuilds the list instead of appending to it.
    list_->clear();
    for (const ApplicationChoice& choice : choices_) {
        auto* item = new QListWidgetItem(choice.name, list_);
        item->setData(idRole, choice.id);
        item->setData(Qt::DecorationRole, AppIcons::fromIconValue(choice.icon));
        // Excluded takes precedence over Open: an excluded application with a window on screen
        // shows "Excluded".
        item->setData(badgeRole, choice.excluded ? tr("Excluded") : choice.running ? tr("Open") : QString());
        item->setToolTip(choice.id);
        // With no flags, the item can be neither selected nor enabled, so it cannot be chosen.
        if (choice.excluded) item->setFlags(Qt::NoItemFlags);
    }
    // Filtering again applies any search typed during gathering to the new rows. gathered_ is
    // already true here, so the empty page no longer says it is looking.
    filter();
    Q_EMIT choicesChanged();
}

QString ApplicationPicker::emptyText() const { return pages_->currentWidget() == empty_ ? empty_->text() : QString(); }

void ApplicationPicker::filter() {
    // A row matches when the trimmed words appear in its name or its id, ignoring case; for
    // example, "fire" matches a row named "Firefox".
    const QString words = search_->text().trimmed();
    int shown = 0;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const bool matches = words.isEmpty() || item->text().contains(words, Qt::CaseInsensitive) ||
                             item->data(idRole).toString().contains(words, Qt::CaseInsensitive);
        item->setHidden(!matches);
        // Rows being hidden are deselected, so Exclude cannot take a row the owner can no longer
        // see.
        if (!matches && item->isSelected()) item->setSelected(false);
        if (matches) ++shown;
    }
    if (shown > 0) {
        pages_->setCurrentWidget(list_);
        return;
    }
    // The three cases are: still gathering, gathered with nothing found, or nothing matching the
    // typed words.
    empty_->setText(!gathered_ ? tr("Looking for applications\u2026")
                    : words.isEmpty() ? tr("No applications were found. Choose a desktop entry file instead.")
                                      : tr("No applications match \u201c%1\u201d.").arg(words));
    pages_->setCurrentWidget(empty_);
}

void ApplicationPicker::take() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // Does nothing when no row is selected or the selected row is disabled (already excluded).
    if (selected.isEmpty() || !(selected.first()->flags() & Qt::ItemIsEnabled)) return;
    chosen_ = selected.first()->data(idRole).toString();
    accept();
}

void ApplicationPicker::chooseFile() {
    // release() hands ownership over: the dialog has this picker as its Qt parent, and
    // WA_DeleteOnClose deletes it once it closes.
    QFileDialog* chooser = ExcludeApplication::dialog(this).release();
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& file) {
        // A file that is not an application entry leaves the picker open and unchanged.
        if (const auto id = ExcludeApplication::idOf(file)) {
            chosen_ = *id;
            accept();
        }
    });
    // open() shows the file dialog window-modal and returns at once; the choice arrives through
    // fileSelected.
    chooser->open();
}

}  // namespace quillory
