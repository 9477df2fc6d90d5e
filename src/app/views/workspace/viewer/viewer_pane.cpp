/*
 * Lays out the viewer's picture, toolbar and text pane from a single static function of the pane's
 * size, the toolbar's height and how far the text is shown, and animates that last value. follow
 * pushes the model's selection into all three parts. The animation's values pass through setShown
 * into place, which sets every part's geometry. While the slide runs, a Ghost holding a grabbed
 * picture of the text pane moves and fades in its stead; once the slide stops, the real pane
 * returns in its final place.
 */
#include "app/views/workspace/viewer/viewer_pane.h"

#include "app/look/look.h"
#include "app/look/motion.h"
#include "app/model/app_model.h"
#include "app/views/pictures/stored_picture.h"
#include "app/views/pictures/viewer_image.h"
#include "app/views/workspace/viewer/file_reveal.h"
#include "app/views/workspace/viewer/recognized_text_pane.h"
#include "app/views/workspace/viewer/viewer_toolbar.h"
#include "app/views/workspace/workspace_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace quillory {

// A picture of the text pane, drawn at the pane's place of the moment and at the opacity of
// its progress: it stands in for the pane while it slides, since widgets cannot fade.
class ViewerPane::Ghost : public QWidget {
public:
    explicit Ghost(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    void setPicture(const QPixmap& picture) { picture_ = picture; }
    void setOpacity(qreal opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(opacity_);
        painter.drawPixmap(rect(), picture_);
    }

private:
    QPixmap picture_;
    qreal opacity_ = 0;
};

ViewerPane::Placement ViewerPane::placement(qreal width) {
    return width >= besideFrom ? Placement::beside : Placement::below;
}

// At a width of 1000 the share gives 300, inside the bounds; at 800, 240 is raised to 260; at
// 1400, 420 is cut to 360.
qreal ViewerPane::sideWidth(qreal width) { return std::clamp(sideShare * width, narrowestSide, widestSide); }

ViewerPane::Geometry ViewerPane::geometry(const QSizeF& size, qreal toolbarHeight, qreal shown) {
    const qreal width = size.width();
    const qreal height = size.height();
    Geometry parts;
    if (placement(width) == Placement::beside) {
        const qreal side = sideWidth(width);
        // The picture gives up the side width plus its gap in proportion to shown. At width 1000
        // and shown 0.5, taken is 0.5 × 316 = 158, so the picture is 842 wide and the text starts
        // at 858, partly past the right edge.
        const qreal taken = shown * (side + sideGap);
        const qreal pictureHeight = std::max<qreal>(0, height - toolbarHeight);
        parts.picture = QRectF(0, 0, width - taken, pictureHeight);
        parts.toolbar = QRectF(0, pictureHeight, width, toolbarHeight);
        if (shown > 0) {
            // The toolbar runs under both the picture and the text, so the text is only as tall as
            // the picture, less 2 at its top and 2 at its bottom.
            parts.text = QRectF(width - taken + sideGap, sidePadding, side,
                                std::max<qreal>(0, pictureHeight - 2 * sidePadding));
        }
    } else {
        // The picture gives up the text's 145 plus 16 in proportion to shown. The text sits under
        // the toolbar, and part of it lies past the bottom edge until shown reaches 1. All heights
        // stop at zero in a pane shorter than its rows.
        const qreal taken = shown * (belowHeight + belowPadding);
        const qreal pictureHeight = std::max<qreal>(0, height - toolbarHeight - taken);
        parts.picture = QRectF(0, 0, width, pictureHeight);
        parts.toolbar = QRectF(0, pictureHeight, width, toolbarHeight);
        if (shown > 0) parts.text = QRectF(0, pictureHeight + toolbarHeight, width, belowHeight);
    }
    return parts;
}

ViewerPane::ViewerPane(AppModel& model, WorkspaceState& state, QWidget* parent)
    : QWidget(parent),
      model_(model),
      state_(state),
      image_(new ViewerImage(this)),
      toolbar_(new ViewerToolbar(model, state, {[this] { copyImage(); }, [this] { reveal(); }}, this)),
      textPane_(new RecognizedTextPane(model, this)),
      ghost_(new Ghost(this)),
      slide_(new QVariantAnimation(this)) {
    textPane_->hide();
    ghost_->hide();
    slide_->setEasingCurve(Motion::easeOut());
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setShown(value.toReal()); });
    // When finished is emitted the animation no longer counts as running, so this call to place
    // swaps the ghost back for the real pane or hides both.
    connect(slide_, &QVariantAnimation::finished, this, [this] { setShown(shown_); });
    connect(image_, &ViewerImage::enlarge, this, [this] { model_.setShowsEnlarged(true); });
    connect(&model_, &AppModel::changed, this, &ViewerPane::follow);
    connect(&state_, &WorkspaceState::showTextChanged, this, &ViewerPane::showText);
    connect(&Look::instance(), &Look::appearanceChanged, this, [this] {
        // The ghost of a running slide is grabbed again so that it shows the new colours.
        if (slide_->state() == QAbstractAnimation::Running) pictureGhost();
    });
    shown_ = state_.showText() ? 1 : 0;
    follow();
}

void ViewerPane::follow() {
    const std::optional<Memory> memory = model_.selected();
    if (!memory) return;
    image_->setMemory(*memory, model_.imageURL(), model_.vault());
    toolbar_->setMemory(*memory);
    textPane_->setMemory(*memory);
}

void ViewerPane::copyImage() {
    const auto url = model_.imageURL();
    if (!url) return;
    const std::optional<QImage> picture = StoredPicture::read(*url, model_.vault());
    if (!picture) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(*picture);
}

void ViewerPane::reveal() {
    if (const auto url = model_.imageURL()) FileReveal::show(*url);
}

// The pane's picture is taken at the size it has in place, before it slides in or once it
// starts to slide out.
void ViewerPane::showText(bool shown) {
    const qreal target = shown ? 1 : 0;
    // Stopping first lets a reversal start from wherever the slide had reached, since shown_ holds
    // the last animated value.
    slide_->stop();
    const int duration = Motion::duration(slideMilliseconds);
    // With a zero duration, or while the pane is not visible, the end state is placed at once and
    // no ghost is used.
    if (duration == 0 || !isVisible()) {
        setShown(target);
        return;
    }
    pictureGhost();
    textPane_->hide();
    ghost_->show();
    slide_->setDuration(duration);
    slide_->setStartValue(shown_);
    slide_->setEndValue(target);
    slide_->start();
}

void ViewerPane::pictureGhost() {
    // The geometry at shown 1 gives the pane its final size even while shown_ is 0, so the grabbed
    // picture matches what slides in.
    const Geometry inPlace = geometry(QSizeF(size()), toolbar_->sizeHint().height(), 1);
    if (inPlace.text) textPane_->resize(inPlace.text->size().toSize());
    ghost_->setPicture(textPane_->grab());
}

void ViewerPane::setShown(qreal shown) {
    shown_ = shown;
    place();
}

ViewerPane::Geometry ViewerPane::currentGeometry() const { return geometry(QSizeF(size()), toolbar_->sizeHint().height(), shown_); }

void ViewerPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ViewerPane::place() {
    const Geometry parts = currentGeometry();
    image_->setGeometry(parts.picture.toRect());
    toolbar_->setGeometry(parts.toolbar.toRect());
    // While a slide runs and a text rectangle exists, the ghost takes that moving rectangle at an
    // opacity equal to shown_; otherwise the real pane is visible exactly when a text rectangle
    // exists.
    const bool sliding = slide_->state() == QAbstractAnimation::Running;
    if (parts.text && sliding) {
        ghost_->setGeometry(parts.text->toRect());
        ghost_->setOpacity(shown_);
        ghost_->show();
        textPane_->hide();
    } else {
        ghost_->hide();
        textPane_->setVisible(parts.text.has_value());
        if (parts.text) textPane_->setGeometry(parts.text->toRect());
    }
}

}  // namespace quillory
