/*
 * Shows one memory's screenshot fitted into the widget with rounded corners. It loads the picture
 * in the background and cross-fades from the one shown before. setMemory records the memory, url
 * and vault and, for a new id, cancels and restarts the load. load() passes an epoch to
 * StoredPicture::loadTelling so a late answer is ignored. settle() moves shown_ to leaving_ and
 * starts fade_, whose progress sets both layers' opacities in paintEvent. Each Layer caches a
 * pixmap scaled for its last drawn size.
 */
#include "app/views/pictures/viewer_image.h"

#include "app/look/accessible_role.h"
#include "app/look/device_pixels.h"
#include "app/look/formats.h"
#include "app/look/motion.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/views/pictures/picture_unavailable.h"
#include "app/views/pictures/stored_picture.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

// Opacity of a shown layer whose id is not the current memory's, i.e. the previous picture while
// the next one loads.
constexpr qreal dimmed = 0.45;
constexpr int fadeMilliseconds = 160;
constexpr qreal cornerRadius = 8;

}  // namespace

ViewerImage::ViewerImage(QWidget* parent) : QWidget(parent), fade_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    AccessibleRole::set(this, QAccessible::Graphic);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setEasingCurve(Motion::easeOut());
    // Each animation step repaints; the opacities themselves are read from fade_ in paintEvent.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        // Once the fade ends the old layer is no longer drawn, so it is freed.
        leaving_.reset();
        update();
    });
}

QSizeF ViewerImage::fitted(const QSizeF& image, const QSizeF& room) {
    if (image.width() > 0 && image.height() > 0 && room.width() > 0 && room.height() > 0) {
        // The smaller ratio keeps the whole image inside: 1600×1000 in 640×400 scales by 0.4 to
        // 640×400, and 320×200 in the same room scales by 2.
        const qreal scale = std::min(room.width() / image.width(), room.height() / image.height());
        return QSizeF(image.width() * scale, image.height() * scale);
    }
    return room;
}

void ViewerImage::setMemory(const Memory& memory, std::optional<std::filesystem::path> url,
                            std::optional<ImageVault> vault) {
    // The accessible name is refreshed even for the same id, but only a new id cancels and
    // reloads.
    const bool another = !memory_ || memory_->id != memory.id;
    memory_ = memory;
    url_ = std::move(url);
    vault_ = std::move(vault);
    setAccessibleName(tr("Screenshot of %1 at %2")
                          .arg(QString::fromStdString(memory.appName),
                               Formats::dateTime(memory.timestamp, DateStyle::shortened, DateStyle::shortened)));
    if (!another) return;
    cancelLoad();
    // The old picture stays in shown_; restingOpacity now dims it because its id no longer matches
    // memory_.
    update();
    if (isVisible()) load();
}

std::optional<std::string> ViewerImage::shownID() const {
    if (!shown_) return std::nullopt;
    return shown_->id;
}

bool ViewerImage::isDimmed() const { return shown_ && restingOpacity(*shown_) < 1; }

qreal ViewerImage::restingOpacity(const Layer& layer) const {
    return memory_ && layer.id == memory_->id ? 1.0 : dimmed;
}

void ViewerImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // hideEvent clears loadingID_, so showing again after a hide starts a fresh load for the
    // current id.
    if (memory_ && loadingID_ != memory_->id) load();
}

void ViewerImage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelLoad();
}

void ViewerImage::cancelLoad() {
    // Raising epoch_ makes the callback of any running load return without settling.
    ++epoch_;
    loadingID_.reset();
}

void ViewerImage::load() {
    if (!memory_) return;
    // The unavailable state is cleared while loading, so the previous picture shows, dimmed,
    // instead of the message.
    missing_ = false;
    missingReason_ = PictureUnavailable::Reason::missing;
    const std::string id = memory_->id;
    loadingID_ = id;
    const int epoch = ++epoch_;
    // Without a path the load settles at once with no image, showing the unavailable state with
    // the reason just reset to missing.
    if (!url_) {
        settle(id, std::nullopt);
        return;
    }
    StoredPicture::loadTelling(*url_, vault_, this, [this, epoch, id](StoredPicture::Reading reading) {
        if (epoch != epoch_) return;
        missingReason_ = reading.unavailable;
        settle(id, std::move(reading.image));
    });
}

void ViewerImage::settle(const std::string& id, std::optional<QImage> image) {
    missing_ = !image;
    // A screen reader hears why there is no picture, as the painted state says.
    setAccessibleDescription(missing_ ? PictureUnavailable::title() + QStringLiteral(". ") +
                                            PictureUnavailable::description(missingReason_)
                                      : QString());
    std::optional<Layer> arriving;
    // A failed load leaves arriving empty, so the old picture fades out with nothing fading in.
    if (image) arriving = Layer{id, std::move(*image), {}};
    const int duration = Motion::duration(fadeMilliseconds);
    fade_->stop();
    // When nothing is on screen, or the duration is zero, the new layer appears at once.
    if (duration > 0 && shown_) {
        // The leaving layer fades from the opacity it rested at, 0.45 or 1, not from full.
        leavingFrom_ = restingOpacity(*shown_);
        leaving_ = std::move(shown_);
        shown_ = std::move(arriving);
        fade_->setDuration(duration);
        fade_->start();
    } else {
        leaving_.reset();
        shown_ = std::move(arriving);
    }
    update();
    Q_EMIT shownChanged();
}

QRectF ViewerImage::drawnRect(const Layer& layer) const {
    const QSizeF size = fitted(QSizeF(layer.image.size()), QSizeF(this->size()));
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

std::optional<QRectF> ViewerImage::pictureRect() const {
    if (!shown_) return std::nullopt;
    return drawnRect(*shown_);
}

void ViewerImage::paintLayer(QPainter& painter, Layer& layer, qreal opacity) {
    if (opacity <= 0) return;
    const QRectF target = drawnRect(layer);
    const qreal ratio = devicePixels(painter);
    // The pixel size is the target in logical points times the device ratio, at least 1×1; e.g.
    // 640×400 at ratio 2 gives 1280×800.
    const QSize pixels(std::max(1, static_cast<int>(std::lround(target.width() * ratio))),
                       std::max(1, static_cast<int>(std::lround(target.height() * ratio))));
    // Rescales only when that size changes, so fade frames reuse the pixmap.
    if (layer.scaled.size() != pixels) {
        layer.scaled = QPixmap::fromImage(layer.image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        layer.scaled.setDevicePixelRatio(ratio);
    }
    painter.save();
    painter.setOpacity(opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath shape = continuousRoundedRect(target, cornerRadius);
    // Clip to the rounded shape for the pixmap, then unclip so the edge stroke is not cut.
    painter.setClipPath(shape);
    painter.drawPixmap(target, layer.scaled, QRectF(layer.scaled.rect()));
    painter.setClipping(false);
    painter.setPen(QPen(Palette::edge(), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1-pixel pen falls inside the target.
    painter.drawPath(continuousRoundedRect(target.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    painter.restore();
}

void ViewerImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a fade, progress 1 draws shown_ at its resting opacity and gives leaving_ opacity 0,
    // which paintLayer skips.
    const qreal progress = isFading() ? fade_->currentValue().toReal() : 1.0;
    if (leaving_) paintLayer(painter, *leaving_, leavingFrom_ * (1 - progress));
    if (shown_) paintLayer(painter, *shown_, restingOpacity(*shown_) * progress);
    if (missing_) PictureUnavailable::paint(painter, QRectF(rect()), missingReason_);
}

void ViewerImage::mouseDoubleClickEvent(QMouseEvent* event) {
    const std::optional<QRectF> picture = pictureRect();
    // Only a left double-click inside the drawn picture enlarges; anywhere else the base class
    // handles it.
    if (event->button() == Qt::LeftButton && picture && picture->contains(event->position())) {
        event->accept();
        Q_EMIT enlarge();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace quillory
