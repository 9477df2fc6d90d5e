/*
 * An item delegate for filmstrip tiles that paints each tile from two caches. One holds finished
 * thumbnail pixmaps keyed by file name, device ratio and fill colour; the other holds formatted
 * time strings keyed by timestamp and seconds mode. paint looks up the picture in the shared
 * ThumbnailCache by file name and starts a fetch on a miss, and the cache's kept signal repaints
 * the viewport. setPictures, setShowsSeconds and forgetTimes also repaint, and forgetTimes empties
 * the time cache so every string is formatted again. Clicks emit chosen with the memory id, and
 * tooltips show the app name and time.
 */
#include "app/views/pictures/filmstrip_tile.h"

#include "app/look/device_pixels.h"
#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/tabular_digits.h"
#include "app/views/common/memory_metatype.h"
#include "app/views/pictures/stored_picture.h"
#include "app/views/pictures/thumbnail.h"
#include "app/views/pictures/thumbnail_cache.h"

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

int timeHeight() { return static_cast<int>(std::ceil(QFontMetricsF(timeFont()).height())); }

// More than a wide window shows at once.
constexpr int drawnKept = 64;
constexpr int timesKept = 512;

QRectF thumbnailRect(const QRect& tile) {
    return QRectF(tile.left() + FilmstripTile::inset, tile.top() + FilmstripTile::inset, FilmstripTile::thumbnailWidth,
                  FilmstripTile::thumbnailHeight);
}

}  // namespace

FilmstripTile::FilmstripTile(QAbstractItemView* view)
    : QStyledItemDelegate(view), view_(view), drawn_(drawnKept), times_(timesKept) {
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->setMouseTracking(true);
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

void FilmstripTile::forgetTimes() {
    times_.clear();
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

QSize FilmstripTile::tileSize() {
    return QSize(thumbnailWidth + 2 * inset, inset + thumbnailHeight + spacing + timeHeight() + inset);
}

QSize FilmstripTile::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return tileSize(); }

void FilmstripTile::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant value = index.data(MemoryRole);
    if (!value.canConvert<Memory>()) return;
    const Memory memory = value.value<Memory>();
    const bool selected = index.data(SelectedRole).toBool();
    const bool hovering = option.state & QStyle::State_MouseOver;

    std::optional<QImage> image;
    const QString name = QString::fromStdString(memory.filename);
    // When StoredPicture::url gives no location, image stays empty and the tile draws the shared
    // picture-less fill.
    if (const auto url = StoredPicture::url(imagesFolder_, memory.filename)) {
        ThumbnailCache& cache = ThumbnailCache::shared();
        // The file name is the cache key here, and the same name goes into the drawn pixmap key
        // below.
        image = cache.image(name);
        if (!image && !cache.isFetching(name)) cache.fetch(*url, vault_);
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = thumbnailRect(option.rect);
    // Only a loaded picture adds its name to the key; otherwise an empty name lets every
    // picture-less tile share one pixmap.
    painter->drawPixmap(box.topLeft(), drawnThumbnail(image ? name : QString(), image, devicePixels(*painter)));
    if (selected || hovering) {
        painter->setPen(QPen(selected ? Palette::accent() : Palette::edge(), selected ? 2 : 1));
        painter->setBrush(Qt::NoBrush);
        // The outline is stroked on top of the cached pixmap with the same rounded shape, so it
        // follows the clipped corners.
        painter->drawPath(continuousRoundedRect(box, 4));
    }

    painter->setFont(timeFont());
    painter->setPen(selected ? Palette::accent() : hovering ? Palette::primary() : Palette::secondary());
    const QRectF timeBox(box.left(), box.bottom() + spacing, box.width(), timeHeight());
    TabularDigits::draw(*painter, timeBox, Qt::AlignLeft | Qt::AlignVCenter, drawnTime(memory));
    painter->restore();
}

QString FilmstripTile::drawnTime(const Memory& memory) const {
    // Milliseconds, with the last bit for the form with seconds.
    const qint64 key = (static_cast<qint64>(std::llround(memory.timestamp * 1000)) << 1) | (showsSeconds_ ? 1 : 0);
    // The string is copied out of the cache before any later insert can evict the object the
    // pointer refers to.
    if (const QString* known = times_.object(key)) return *known;
    const QString text = timeText(memory, showsSeconds_);
    // The cache owns the new string and deletes it on eviction or on forgetTimes.
    times_.insert(key, new QString(text));
    return text;
}

QPixmap FilmstripTile::drawnThumbnail(const QString& name, const std::optional<QImage>& image, qreal ratio) const {
    const QColor fill = Palette::raised();
    // Example: the name shot.png at ratio 2 with opaque white gives "shot.png|200|ffffffff";
    // because the fill is in the key, a changed Palette::raised() gets fresh pixmaps instead of
    // matching old ones.
    const QString key = QStringLiteral("%1|%2|%3").arg(name).arg(std::lround(ratio * 100)).arg(fill.rgba(), 0, 16);
    if (const QPixmap* kept = drawn_.object(key)) return *kept;
    const QRectF box(0, 0, thumbnailWidth, thumbnailHeight);
    // The image is sized in device pixels and tagged with the ratio: at ratio 2 it is 208 by 124
    // pixels but draws at 104 by 62 logical.
    QImage drawn((box.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    // Starting transparent leaves the corners outside the rounded clip see-through over the tile's
    // background.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(continuousRoundedRect(box, 4));
    Thumbnail::paint(painter, box, image);
    painter.end();
    // The cache takes ownership of the heap pixmap, and the caller receives a QPixmap copy, which
    // shares its data implicitly.
    auto* pixmap = new QPixmap(QPixmap::fromImage(std::move(drawn)));
    drawn_.insert(key, pixmap);
    return *pixmap;
}

bool FilmstripTile::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left release inside the tile counts, and it is consumed even when the row holds
        // no memory.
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
