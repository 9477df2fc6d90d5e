/*
 * Drives a Thumbnail's picture through the shared ThumbnailCache. The constructor takes a cached
 * image at once. load() runs on show, or on a new source while visible, and either settles from
 * the cache or asks the cache to decode. Each load takes a number from epoch_, and setSource and
 * hideEvent raise it, so a decode answer carrying an older number is dropped. loading_ and loaded_
 * keep showEvent from starting a second load, and paint draws the fill and fitted picture for both
 * the widget and delegates.
 */
#include "app/views/pictures/thumbnail.h"

#include "app/look/palette.h"
#include "app/views/pictures/thumbnail_cache.h"

#include <QPainter>

namespace quillory {

Thumbnail::Thumbnail(std::optional<std::filesystem::path> url, std::optional<ImageVault> vault, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), vault_(std::move(vault)) {
    if (url_) image_ = ThumbnailCache::shared().image(ThumbnailCache::key(*url_));
}

void Thumbnail::setSource(std::optional<std::filesystem::path> url, std::optional<ImageVault> vault) {
    // The vault is taken even for the same file; only a different path restarts the load.
    const bool sameFile = url == url_;
    vault_ = std::move(vault);
    if (sameFile) return;
    url_ = std::move(url);
    // Invalidates any pending decode answer, while image_ keeps the old picture until settle
    // replaces it.
    ++epoch_;
    loading_ = false;
    loaded_ = false;
    // A hidden thumbnail waits for showEvent instead.
    if (isVisible()) load();
}

void Thumbnail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loading_ && !loaded_) load();
}

void Thumbnail::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The decoding goes on and still fills the cache; only its answer here is dropped.
    if (loading_) {
        ++epoch_;
        loading_ = false;
    }
}

void Thumbnail::load() {
    const int epoch = ++epoch_;
    auto settle = [this](std::optional<QImage> image) {
        loading_ = false;
        loaded_ = true;
        image_ = std::move(image);
        update();
        Q_EMIT imageChanged();
    };
    if (!url_) {
        settle(std::nullopt);
        return;
    }
    ThumbnailCache& cache = ThumbnailCache::shared();
    if (auto cached = cache.image(ThumbnailCache::key(*url_))) {
        settle(std::move(cached));
        return;
    }
    loading_ = true;
    cache.fetch(*url_, vault_, this, [this, epoch, settle](std::optional<QImage> image) {
        // Say this load got epoch 3 and setSource raised epoch_ to 4 before the answer came: 3
        // differs from 4, so the answer is dropped.
        if (epoch == epoch_) settle(std::move(image));
    });
}

void Thumbnail::paint(QPainter& painter, const QRectF& rect, const std::optional<QImage>& image) {
    painter.fillRect(rect, Palette::raised());
    if (!image || image->isNull()) return;
    // Example: a 220×110 image in a 104×62 rect scales to 104×52 and is centred with 5-pixel bands
    // of fill above and below.
    const QSizeF fitted = QSizeF(image->size()).scaled(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *image);
    painter.restore();
}

void Thumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), image_);
}

}  // namespace quillory
