// The selected screenshot as large as the viewer pane allows: the full picture, fitted into
// the widget (enlarged too when it is smaller), with corners of 8 and a hairline edge.
//
// The picture is read and decoded in the background. While the next memory's picture loads,
// the previous one stays, dimmed to 0.45; the new one then cross-fades in over 0.16 seconds
// (at once while motion is reduced). A memory without a file, or whose picture cannot be read,
// opened or decoded, shows "Screenshot unavailable" instead, saying whether it is sealed under
// another key. A double-click on the picture asks to enlarge it. The pane keeps one ViewerImage
// while the selection moves.
#pragma once

#include "app/views/pictures/picture_unavailable.h"
#include "core/store/image_vault.h"
#include "core/store/memory.h"

#include <QImage>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

namespace quillory {

class ViewerImage : public QWidget {
    Q_OBJECT

public:
    explicit ViewerImage(QWidget* parent = nullptr);

    // Shows `memory`, whose picture file is `url` (absent when the library has no store).
    // Only a change of the memory's id loads again; a new url or vault alone does not.
    void setMemory(const Memory& memory, std::optional<std::filesystem::path> url, std::optional<ImageVault> vault);
    const std::optional<Memory>& memory() const { return memory_; }

    // The id of the memory whose picture is on screen (dimmed when it is not the current one).
    std::optional<std::string> shownID() const;
    bool isDimmed() const;
    // The current memory's picture is unavailable.
    bool isMissing() const { return missing_; }
    // Why it is unavailable: gone or unreadable, or sealed under a key this keyring does not hold.
    PictureUnavailable::Reason missingReason() const { return missingReason_; }
    // A cross-fade between two pictures is running.
    bool isFading() const { return fade_->state() == QAbstractAnimation::Running; }
    // Where the picture is drawn; none without one.
    std::optional<QRectF> pictureRect() const;

    // The size an image of `image` is drawn at in `room`: scaled, up or down, to fit whole;
    // `room` itself when either has a side that is not positive.
    static QSizeF fitted(const QSizeF& image, const QSizeF& room);

    QSize sizeHint() const override { return QSize(640, 400); }

Q_SIGNALS:
    // A double-click on the picture.
    void enlarge();
    // A load ended: the picture shown or the unavailable state changed.
    void shownChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Layer {
        std::string id;
        QImage image;
        // The image scaled for the size and pixel ratio it was last drawn at.
        QPixmap scaled;
    };

    void load();
    void cancelLoad();
    void settle(const std::string& id, std::optional<QImage> image);
    QRectF drawnRect(const Layer& layer) const;
    void paintLayer(QPainter& painter, Layer& layer, qreal opacity);
    qreal restingOpacity(const Layer& layer) const;

    std::optional<Memory> memory_;
    std::optional<std::filesystem::path> url_;
    std::optional<ImageVault> vault_;

    std::optional<Layer> shown_;
    // The picture fading out while the shown one fades in.
    std::optional<Layer> leaving_;
    qreal leavingFrom_ = 1;
    bool missing_ = false;
    PictureUnavailable::Reason missingReason_ = PictureUnavailable::Reason::missing;
    QVariantAnimation* fade_;

    // The id a load was started for (and not cancelled); an answer for an older one is dropped.
    std::optional<std::string> loadingID_;
    int epoch_ = 0;
};

}  // namespace quillory
