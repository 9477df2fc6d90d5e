// A scaled-down screenshot (at most 220 pixels on its longer side) filling the frame its
// builder gives it: Palette::raised() beneath, the picture fitted inside, whole, with bands of
// the fill beside or above and below it when the shapes differ. Neither size, clipping nor
// corners are its own: the builder frames it.
//
// The picture comes from the shared ThumbnailCache: a thumbnail built again for a file the
// cache holds shows it in its first frame; otherwise it is decoded in the background once the
// thumbnail is shown. A thumbnail without a path, or whose file cannot be made into a
// picture, shows only its fill.
#pragma once

#include "core/store/image_vault.h"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <optional>

class QPainter;

namespace quillory {

class Thumbnail : public QWidget {
    Q_OBJECT

public:
    // `url`: the picture file, absent when the library has no store. `vault` opens sealed files.
    Thumbnail(std::optional<std::filesystem::path> url, std::optional<ImageVault> vault, QWidget* parent = nullptr);

    // Shows another file. The previous picture stays until the new one is there (or the load
    // fails), so that a reused thumbnail does not flash its fill.
    void setSource(std::optional<std::filesystem::path> url, std::optional<ImageVault> vault);
    const std::optional<std::filesystem::path>& url() const { return url_; }

    // The picture shown now: none shows the fill alone.
    const std::optional<QImage>& image() const { return image_; }

    QSize sizeHint() const override { return QSize(104, 62); }

    // The look of a thumbnail in `rect`, for item delegates: the fill and, when there is one,
    // the picture fitted inside.
    static void paint(QPainter& painter, const QRectF& rect, const std::optional<QImage>& image);

Q_SIGNALS:
    // The picture shown changed (a load ended).
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();

    std::optional<std::filesystem::path> url_;
    std::optional<ImageVault> vault_;
    std::optional<QImage> image_;
    // Raised for each load started or cancelled: an answer for an older one is dropped.
    int epoch_ = 0;
    bool loading_ = false;
    bool loaded_ = false;
};

}  // namespace quillory
