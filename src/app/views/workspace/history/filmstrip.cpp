/*
 * Builds a horizontal list whose model joins a one-row "Earlier" model ahead of the memory tiles;
 * one delegate draws both kinds of tile and handles their clicks. Selection flows both ways: model
 * selection changes set the list's current index through markCurrent, and the list's own current
 * changes select the memory in the model. On each model change, follow recomputes an anchor string
 * and re-centres the selected tile only when the anchor differs. showEvent reloads the list and
 * centres it; hideEvent drops the copy.
 */
#include "app/views/workspace/history/filmstrip.h"

#include "app/look/accessible_list.h"
#include "app/look/focus_ring.h"
#include "app/look/fonts.h"
#include "app/look/hover_fill.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"
#include "app/views/common/memory_metatype.h"
#include "app/views/pictures/filmstrip_tile.h"
#include "app/views/workspace/history/faded_edges.h"
#include "app/views/workspace/history/filmstrip_model.h"
#include "app/views/workspace/workspace_state.h"

#include <QConcatenateTablesProxyModel>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace quillory {

// The one row before the tiles while older screenshots can be listed.
class EarlierRow : public QAbstractListModel {
public:
    // isEarlier reads this role as a bool to tell the Earlier row from memory tiles.
    static constexpr int EarlierRole = FilmstripTile::SelectedRole + 1;

    using QAbstractListModel::QAbstractListModel;

    bool isShown() const { return shown_; }
    void setShown(bool shown) {
        // A repeated call does nothing, so follow can call this on every model change.
        if (shown == shown_) return;
        if (shown) {
            // Row insertion and removal, rather than a reset, let the concatenating proxy shift
            // the tile rows by one.
            beginInsertRows({}, 0, 0);
            shown_ = true;
            endInsertRows();
        } else {
            beginRemoveRows({}, 0, 0);
            shown_ = false;
            endRemoveRows();
        }
    }

    static QString help() { return Filmstrip::tr("Show earlier screenshots"); }

    // The list is flat, so a valid parent has no children; while hidden, the model has zero rows.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() || !shown_ ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        switch (role) {
        case EarlierRole: return true;
        case Qt::ToolTipRole: return help();
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return Filmstrip::tr("Earlier");
        default: return {};
        }
    }

private:
    bool shown_ = false;
};

namespace {

// The Earlier face is 104 by 62 with a 2-pixel hover margin, so its outer box is 108 by 66.
constexpr int earlierWidth = 104;
constexpr int earlierHeight = 62;
constexpr int earlierPadding = 2;

bool isEarlier(const QModelIndex& index) { return index.data(EarlierRow::EarlierRole).toBool(); }

// The tiles 9 apart and centred in the strip's height, and the "Earlier" tile.
class FilmstripCell : public FilmstripTile {
public:
    explicit FilmstripCell(QAbstractItemView* view, std::function<void()> earlier)
        : FilmstripTile(view), earlier_(std::move(earlier)) {}

    // The tile sits at the cell's left and is centred vertically. A tile 70 high in an 88-high
    // cell starts 9 below the cell's top.
    static QRect tileRect(const QRect& item) {
        const QSize tile = tileSize();
        return QRect(item.left(), item.top() + (item.height() - tile.height()) / 2, tile.width(), tile.height());
    }

    // Each cell is the tile width plus 9 wide and the full strip height, and that extra width
    // forms the gap after each tile.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(tileSize().width() + Filmstrip::spacing, Filmstrip::height);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem tile(option);
        // Painting and hit testing both use the tile rectangle, so the spacing to the tile's right
        // neither draws nor takes clicks.
        tile.rect = tileRect(option.rect);
        if (isEarlier(index)) {
            paintEarlier(*painter, tile.rect, option.state & QStyle::State_MouseOver);
        } else {
            FilmstripTile::paint(painter, tile, index);
        }
        // The current tile of a strip with the keyboard focus, a little apart from the
        // selection's border on the picture.
        if (option.state & QStyle::State_HasFocus) FocusRing::paint(*painter, QRectF(tile.rect).adjusted(-4, -3, 4, 3), 8);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        QStyleOptionViewItem tile(option);
        tile.rect = tileRect(option.rect);
        if (isEarlier(index)) {
            // Only a left-button release inside the tile lists older screenshots. Other events
            // return false, so the view handles them, for instance making the Earlier row current.
            if (event->type() == QEvent::MouseButtonRelease) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton && tile.rect.contains(mouse->position().toPoint())) {
                    earlier_();
                    return true;
                }
            }
            return false;
        }
        // Memory tiles get the narrowed rectangle so their hit testing matches what is drawn.
        return FilmstripTile::editorEvent(event, model, tile, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && isEarlier(index)) {
            // The tooltip's region is the tile rectangle, so the tooltip hides once the pointer
            // leaves the tile.
            QToolTip::showText(event->globalPos(), EarlierRow::help(), view, tileRect(option.rect));
            return true;
        }
        return FilmstripTile::helpEvent(event, view, option, index);
    }

private:
    static void paintEarlier(QPainter& painter, const QRect& tile, bool hovering) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // The 66-high outer box is centred in the tile's height. In a 70-high tile it starts 2
        // below the tile's top.
        const QRectF outer(tile.left(), tile.top() + (tile.height() - earlierHeight - 2 * earlierPadding) / 2.0,
                           earlierWidth + 2 * earlierPadding, earlierHeight + 2 * earlierPadding);
        if (hovering) painter.fillPath(continuousRoundedRect(outer, 5), Palette::hover());
        const QRectF face = outer.adjusted(earlierPadding, earlierPadding, -earlierPadding, -earlierPadding);
        painter.fillPath(continuousRoundedRect(face, 4), Palette::raised());

        const QFont symbolFont = Fonts::system(15, QFont::Medium);
        const QFont textFont = Fonts::system(10);
        const int symbol = Fonts::symbolSize(symbolFont);
        const qreal textHeight = QFontMetricsF(textFont).height();
        // The chevron, a 5-pixel gap and the label are stacked and centred as one block on the
        // face's middle.
        const qreal top = face.center().y() - (symbol + 5 + textHeight) / 2;
        Symbols::paint(painter, QRectF(face.center().x() - symbol / 2.0, top, symbol, symbol), QStringLiteral("chevron.left"),
                       symbol, Palette::accent());
        painter.setFont(textFont);
        painter.setPen(Palette::accent());
        painter.drawText(QRectF(face.left(), top + symbol + 5, face.width(), textHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                         Filmstrip::tr("Earlier"));
        painter.restore();
    }

    std::function<void()> earlier_;
};

// The strip's list: while it has the keyboard focus, left and right step the selection and
// Return, Enter or Space enlarge the selected screenshot. Its current tile is the focus of
// assistive technologies only while the list has the keyboard focus.
class FilmstripList : public AccessibleList {
public:
    FilmstripList(AppModel& model, QWidget* parent) : AccessibleList(parent), model_(model) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        // Arrows step the model's selection rather than the list's current index. The list then
        // follows through the selectedIDChanged connection.
        case Qt::Key_Left: model_.step(-1); return;
        case Qt::Key_Right: model_.step(1); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Without a selection nothing enlarges, but the key is still consumed.
            if (model_.selectedID()) model_.setShowsEnlarged(true);
            return;
        // Other keys, such as Home, End and Tab, keep the list's own handling.
        default: AccessibleList::keyPressEvent(event);
        }
    }

private:
    AppModel& model_;
};

}  // namespace

Filmstrip::Filmstrip(AppModel& model, WorkspaceState& state, QWidget* parent)
    : QWidget(parent),
      model_(model),
      state_(state),
      tiles_(new FilmstripModel(this)),
      earlier_(new EarlierRow(this)),
      list_(new FilmstripList(model, this)) {
    setFixedHeight(height);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list_);

    // The Earlier model is added first, so while it shows it is row 0 and every tile row moves
    // down by one. markCurrent and centreSelection add that offset.
    auto* rows = new QConcatenateTablesProxyModel(this);
    rows->addSourceModel(earlier_);
    rows->addSourceModel(tiles_);
    list_->setModel(rows);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(false);
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    // The list's own selection and current tile mirror the model's selection, so that the
    // accessibility bus hears of each step.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // With TabFocus, a click does not take the keyboard focus; only tabbing into the strip does.
    list_->setFocusPolicy(Qt::TabFocus);
    list_->setAccessibleName(tr("Screenshots of the day"));
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on Earlier starts the model's showEarlier as a background task.
    auto* cell = new FilmstripCell(list_, [this] {
        ModelTask::start([model = &model_](CancelToken) { return model->showEarlier(); });
    });
    list_->setItemDelegate(cell);
    // A memory tile chosen through the delegate becomes the model's selection.
    connect(cell, &FilmstripTile::chosen, this, [this](const std::string& id) { model_.setSelectedID(id); });

    // In the window's background colour, 2% of the strip's length fades at each end.
    fade_ = new FadedEdges(list_, Qt::Horizontal, Palette::background, 0.02, 0.02);
    fade_->followScrolling(list_->horizontalScrollBar());

    // memoriesChanged reloads the tiles. The broader changed signal, connected below, handles the
    // Earlier row and re-centring.
    connect(&model_, &AppModel::memoriesChanged, this, &Filmstrip::listChanged);
    connect(&model_, &AppModel::selectedIDChanged, this, [this] {
        tiles_->setSelectedID(model_.selectedID());
        markCurrent();
    });
    // A tile made current by the list itself (a press, Home, End) selects its memory.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        const QVariant memory = current.data(FilmstripTile::MemoryRole);
        // The Earlier row carries no memory, so making it current leaves the selection alone.
        if (!memory.canConvert<Memory>()) return;
        const std::string id = memory.value<Memory>().id;
        // The comparison stops a loop: markCurrent sets the current index after the model's
        // selection changes, which fires this handler again with the same id.
        if (model_.selectedID() != id) model_.setSelectedID(id);
    });
    connect(&model_, &AppModel::changed, this, &Filmstrip::follow);
    // A time zone change makes the delegate forget its cached times.
    connect(&model_, &AppModel::timeZoneChanged, cell, &FilmstripTile::forgetTimes);
}

std::optional<QString> Filmstrip::anchor(const std::optional<std::string>& selectedID,
                                         const std::unordered_map<std::string, int>& positions, std::size_t listed,
                                         bool canShowEarlier, qreal width) {
    if (!selectedID) return std::nullopt;
    const auto found = positions.find(*selectedID);
    if (found == positions.end()) return std::nullopt;
    // positions count from the newest, so counting from the oldest keeps the anchor still when
    // newer screenshots arrive. With 10 listed and the selection at position 2, the index is 7;
    // after one new screenshot, 11 listed at position 3 still gives 7.
    const auto fromOldest = static_cast<long long>(listed) - 1 - found->second;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(fromOldest)
        .arg(canShowEarlier ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(static_cast<long long>(std::trunc(width)))
        .arg(QString::fromStdString(*selectedID));
}

std::optional<QString> Filmstrip::anchor() const {
    return anchor(model_.selectedID(), model_.positions(), model_.memories().size(), model_.canShowEarlier(),
                  state_.filmstripWidth());
}

bool Filmstrip::showsEarlierTile() const { return earlier_->isShown(); }

void Filmstrip::listChanged() {
    // A hidden strip keeps no copy of the list; it reads it when it shows.
    if (!isVisible()) return;
    // A list that grows at its newest end leaves the strip where it is.
    const int kept = list_->horizontalScrollBar()->value();
    auto* cell = static_cast<FilmstripTile*>(list_->itemDelegate());
    cell->setPictures(model_.store() ? std::optional(model_.store()->images()) : std::nullopt, model_.vault());
    cell->setShowsSeconds(model_.showsSecondsInStrip());
    // The tiles hold the chronological list, oldest first, and rowOf indexes into it.
    tiles_->setMemories(model_.chronological());
    tiles_->setSelectedID(model_.selectedID());
    markCurrent();
    // Forcing the layout updates the scroll bar's range before the kept value is set back.
    list_->doItemsLayout();
    list_->horizontalScrollBar()->setValue(kept);
}

void Filmstrip::follow() {
    if (!isVisible()) return;
    // The Earlier row is toggled before markCurrent, so the row offset used there is already
    // right.
    earlier_->setShown(model_.canShowEarlier());
    markCurrent();
    const std::optional<QString> now = anchor();
    // An unchanged anchor, such as after a new screenshot at the newest end, leaves the scroll
    // position alone.
    if (now == anchor_) return;
    anchor_ = now;
    if (isVisible()) centreSelection();
}

void Filmstrip::markCurrent() {
    QItemSelectionModel* marks = list_->selectionModel();
    const std::optional<std::string>& id = model_.selectedID();
    const std::optional<int> row = id ? tiles_->rowOf(*id) : std::nullopt;
    // With no selection, or a selection not listed in the strip, the list shows nothing selected.
    if (!row) {
        marks->clear();
        return;
    }
    const QModelIndex index = list_->model()->index(*row + (earlier_->isShown() ? 1 : 0), 0);
    // Skipping a repeated set avoids another currentChanged and another notice to assistive
    // technologies.
    if (marks->currentIndex() == index && marks->isSelected(index)) return;
    marks->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void Filmstrip::centreSelection() {
    const std::optional<std::string>& id = model_.selectedID();
    if (!id) return;
    const auto row = tiles_->rowOf(*id);
    if (!row) return;
    // The layout runs first so visualRect reflects the current rows.
    list_->doItemsLayout();
    const QRect item = list_->visualRect(list_->model()->index(*row + (earlier_->isShown() ? 1 : 0), 0));
    if (!item.isValid()) return;
    const QRect tile = FilmstripCell::tileRect(item);
    QScrollBar* bar = list_->horizontalScrollBar();
    // The tile's centre moves to the viewport's middle, and the bar clamps to its range, so end
    // tiles centre only as far as the strip allows. A tile centred at x 400 in a 300-wide viewport
    // at value 0 gives value 250.
    bar->setValue(bar->value() + tile.center().x() - list_->viewport()->width() / 2);
}

void Filmstrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width is stored before follow, so anchor reads the new width.
    state_.setFilmstripWidth(width());
    follow();
}

// Each showing reads the list and centres the selection afresh.
void Filmstrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list loads first, then the Earlier row and current tile are set. The anchor is recorded
    // before centring, so the next follow does not centre again for the same state.
    listChanged();
    earlier_->setShown(model_.canShowEarlier());
    markCurrent();
    anchor_ = anchor();
    centreSelection();
}

void Filmstrip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The tile model is emptied while hidden, and listChanged refills it on the next show.
    if (!isVisible()) tiles_->setMemories({});
}

}  // namespace quillory
