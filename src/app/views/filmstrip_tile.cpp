/*
 * An item delegate that paints one filmstrip tile per row: a rounded thumbnail from the shared
 * ThumbnailCache, an outline when selected or hovered, and the capture time underneath. Rows
 * supply the memory under MemoryRole and the selection under SelectedRole. On a cache miss paint
 * starts a fetch, and the cache's kept signal repaints the viewport so the picture shows once
 * loaded. setPictures repaints, setShowsSeconds repaints only on a real change, a left click emits
 * chosen with the memory id, and tooltips show the app name and time.
 */
#include "app/views/filmstrip_tile.h"

#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/tabular_digits.h"
#include "app/views/memory_metatype.h"
#include "app/views/thumbnail.h"
#include "app/views/thumbnail_cache.h"
#include "core/store/history_store.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace quillory {
namespace {

QFont timeFont() { return Fonts::system(10); }

// Rounded up so the tile reserves whole pixels for the time line; for example, a font height of
// 12.4 gives 13.
int timeHeight() { return static_cast<int>(std::ceil(QFontMetricsF(timeFont()).height())); }

QRectF thumbnailRect(const QRect& tile) {
    return QRectF(tile.left() + FilmstripTile::inset, tile.top() + FilmstripTile::inset, FilmstripTile::thumbnailWidth,
                  FilmstripTile::thumbnailHeight);
}

}  // namespace

FilmstripTile::FilmstripTile(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {
    // Hover and mouse tracking let State_MouseOver reach paint, which is what gives the hovered
    // tile its outline and primary-coloured time.
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->setMouseTracking(true);
    // The signal does not say which picture arrived, so the whole viewport repaints and each
    // visible tile asks the cache again.
    connect(&ThumbnailCache::shared(), &ThumbnailCache::kept, this, [this] { view_->viewport()->update(); });
}

void FilmstripTile::setPictures(std::optional<std::filesystem::path> imagesFolder, std::optional<ImageVault> vault) {
    imagesFolder_ = std::move(imagesFolder);
    vault_ = std::move(vault);
    view_->viewport()->update();
}

void FilmstripTile::setShowsSeconds(bool showsSeconds) {
    if (showsSeconds_ == showsSeconds) return;
    showsSeconds_ = showsSeconds;
    view_->viewport()->update();
}

QString FilmstripTile::timeText(const Memory& memory, bool showsSeconds) {
    return showsSeconds ? Formats::timeWithSeconds(memory.timestamp) : Formats::time(memory.timestamp);
}

QString FilmstripTile::help(const Memory& memory) {
    return tr("%1 · %2").arg(QString::fromStdString(memory.appName), Formats::time(memory.timestamp));
}

QString FilmstripTile::accessibleLabel(const Memory& memory) {
    return tr("%1 at %2").arg(QString::fromStdString(memory.appName), Formats::time(memory.timestamp));
}

// The width is the thumbnail plus one inset on each side; the height stacks inset, thumbnail,
// spacing, the rounded time height and a closing inset.
QSize FilmstripTile::tileSize() {
    return QSize(thumbnailWidth + 2 * inset, inset + thumbnailHeight + spacing + timeHeight() + inset);
}

QSize FilmstripTile::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return tileSize(); }

void FilmstripTile::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant value = index.data(MemoryRole);
    // Rows without a memory are left unpainted.
    if (!value.canConvert<Memory>()) return;
    const Memory memory = value.value<Memory>();
    const bool selected = index.data(SelectedRole).toBool();
    const bool hovering = option.state & QStyle::State_MouseOver;

    std::optional<QImage> image;
    // Only a plain file name is joined to the images folder; with no folder or any other name the
    // thumbnail is painted without an image.
    if (imagesFolder_ && HistoryStore::isPlainFileName(memory.filename)) {
        const std::filesystem::path url = *imagesFolder_ / memory.filename;
        ThumbnailCache& cache = ThumbnailCache::shared();
        const QString key = ThumbnailCache::key(url);
        image = cache.image(key);
        // A miss starts one fetch per key; while it runs, later paints draw the empty thumbnail
        // instead of fetching again.
        if (!image && !cache.isFetching(key)) cache.fetch(url, vault_);
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = thumbnailRect(option.rect);
    const QPainterPath shape = continuousRoundedRect(box, 4);
    // The inner save and restore confine the rounded clip to the picture, so the outline and the
    // time text are drawn unclipped.
    painter->save();
    painter->setClipPath(shape);
    Thumbnail::paint(*painter, box, image);
    painter->restore();
    if (selected || hovering) {
        // Selection wins over hover: the accent colour at width 2, otherwise the edge colour at
        // width 1.
        painter->setPen(QPen(selected ? Palette::accent() : Palette::edge(), selected ? 2 : 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(shape);
    }

    painter->setFont(timeFont());
    painter->setPen(selected ? Palette::accent() : hovering ? Palette::primary() : Palette::secondary());
    const QRectF timeBox(box.left(), box.bottom() + spacing, box.width(), timeHeight());
    TabularDigits::draw(*painter, timeBox, Qt::AlignLeft | Qt::AlignVCenter, timeText(memory, showsSeconds_));
    painter->restore();
}

bool FilmstripTile::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left release inside the tile counts, and it is consumed even when the row holds
        // no memory, so the base class never sees that click.
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint())) {
            const QVariant value = index.data(MemoryRole);
            if (value.canConvert<Memory>()) Q_EMIT chosen(value.value<Memory>().id);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool FilmstripTile::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip) {
        const QVariant value = index.data(MemoryRole);
        if (value.canConvert<Memory>()) {
            // Tying the tooltip to the tile's rect makes it hide once the pointer leaves that
            // tile.
            QToolTip::showText(event->globalPos(), help(value.value<Memory>()), view, option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace quillory
