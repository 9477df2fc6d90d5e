#include "app/views/pictures/screenshot_zoom_view.h"

#include "app/look/accessible_role.h"
#include "app/look/device_pixels.h"
#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/spoken_slider.h"
#include "app/look/tabular_digits.h"
#include "app/views/common/divider.h"
#include "app/views/common/spinner.h"
#include "app/views/pictures/picture_unavailable.h"
#include "app/views/pictures/stored_picture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

// The slider works in thousandths of the scale.
constexpr int sliderUnits = 1000;

int sliderValue(double scale) {
    return static_cast<int>(std::lround(std::clamp(scale, ScreenshotZoomView::minimumZoom, ScreenshotZoomView::maximumZoom) *
                                        sliderUnits));
}

QString shortcutText(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

}  // namespace

// The picture at the scale in use, centred by the scroll area when smaller than it; while
// there is no picture it fills the area with the progress indicator or the unavailable state.
class ScreenshotZoomView::Picture : public QWidget {
public:
    explicit Picture(ScreenshotZoomView* sheet) : QWidget(sheet), sheet_(sheet) {}

    void setImage(const QImage* image) {
        image_ = image;
        scaled_ = QPixmap();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!image_) {
            if (sheet_->isUnavailable()) {
                PictureUnavailable::paint(painter, QRectF(rect()).adjusted(12, 12, -12, -12),
                                          sheet_->unavailableReason());
            }
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal ratio = devicePixels(painter);
        const QSize pixels(std::max(1, static_cast<int>(std::lround(width() * ratio))),
                           std::max(1, static_cast<int>(std::lround(height() * ratio))));
        // Shrinking samples every source pixel once, ahead of time, so that text stays
        // readable; enlarging is left to the painter, which only works on what is exposed.
        if (pixels.width() < image_->width()) {
            if (scaled_.size() != pixels) {
                scaled_ = QPixmap::fromImage(image_->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            }
            painter.drawPixmap(QRectF(rect()), scaled_, QRectF(scaled_.rect()));
        } else {
            painter.drawImage(QRectF(rect()), *image_);
        }
    }

private:
    ScreenshotZoomView* sheet_;
    const QImage* image_ = nullptr;
    QPixmap scaled_;
};

ScreenshotZoomView::ScreenshotZoomView(const Memory& memory, const std::filesystem::path& url,
                                       const std::optional<ImageVault>& vault, QWidget* parent)
    : QWidget(parent), memory_(memory), url_(url), vault_(vault) {
    setFixedSize(sheetWidth, sheetHeight);
    setWindowTitle(QString::fromStdString(memory_.appName));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 18, 18, 18);
    header->setSpacing(16);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    names->addWidget(new Label(QString::fromStdString(memory_.appName), 13, QFont::DemiBold));
    names->addWidget(new Label(Formats::dateTime(memory_.timestamp, DateStyle::medium, DateStyle::medium), 10,
                               QFont::Normal, Palette::secondary));
    header->addLayout(names);
    header->addStretch(1);

    slider_ = new SpokenSlider(tr("Screenshot zoom"));
    // Read as the percentage shown.
    slider_->setSpokenScale(100.0 / sliderUnits, 1);
    slider_->setRange(sliderValue(minimumZoom), sliderValue(maximumZoom));
    slider_->setSingleStep(sliderUnits / 100);
    slider_->setPageStep(sliderUnits / 10);
    slider_->setFixedWidth(130);
    header->addWidget(slider_);

    percent_ = new DigitLabel;
    percent_->setAlignment(Qt::AlignCenter);
    percent_->setMinimumWidth(44);
    header->addWidget(percent_);

    const QKeySequence fitKeys(Qt::CTRL | Qt::Key_0);
    fitButton_ = new QPushButton(tr("Fit"));
    fitButton_->setAutoDefault(false);
    fitButton_->setToolTip(tr("Fit the whole screenshot in the window · %1").arg(shortcutText(fitKeys)));
    header->addWidget(fitButton_);

    const QKeySequence ownSizeKeys(Qt::CTRL | Qt::Key_1);
    ownSizeButton_ = new QPushButton(Formats::percent(1.0));
    ownSizeButton_->setAutoDefault(false);
    ownSizeButton_->setToolTip(tr("Show the screenshot at its own size · %1").arg(shortcutText(ownSizeKeys)));
    header->addWidget(ownSizeButton_);

    doneButton_ = new QPushButton(tr("Done"));
    doneButton_->setDefault(true);
    header->addWidget(doneButton_);
    column->addLayout(header);
    column->addWidget(new Divider(Qt::Horizontal));

    area_ = new QScrollArea;
    // A stop of its own, where the arrow keys move over a picture larger than the sheet.
    area_->setAccessibleName(tr("Screenshot"));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setAlignment(Qt::AlignCenter);
    area_->setWidgetResizable(false);
    area_->viewport()->setAutoFillBackground(false);
    picture_ = new Picture(this);
    AccessibleRole::set(picture_, QAccessible::Graphic);
    picture_->setAccessibleName(tr("Enlarged screenshot of %1").arg(QString::fromStdString(memory_.appName)));
    area_->setWidget(picture_);
    // The sheet's background shows around a picture smaller than the area.
    picture_->setAutoFillBackground(false);
    area_->installEventFilter(this);
    column->addWidget(area_, 1);

    busy_ = new Spinner(Spinner::Size::regular, picture_);

    // The buttons' keys act at once (a button's own shortcut clicks it a moment later) and,
    // like the buttons, only while they would change something.
    fitAction_ = new QAction(fitButton_->text(), this);
    fitAction_->setShortcut(fitKeys);
    connect(fitAction_, &QAction::triggered, fitButton_, &QPushButton::click);
    addAction(fitAction_);
    ownSizeAction_ = new QAction(ownSizeButton_->text(), this);
    ownSizeAction_->setShortcut(ownSizeKeys);
    connect(ownSizeAction_, &QAction::triggered, ownSizeButton_, &QPushButton::click);
    addAction(ownSizeAction_);

    // Keys without a button of their own; both Ctrl+= and Ctrl++ zoom in, since "+" needs
    // Shift on most keyboards.
    zoomInAction_ = new QAction(tr("Zoom In"), this);
    zoomInAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal)});
    connect(zoomInAction_, &QAction::triggered, this, &ScreenshotZoomView::zoomIn);
    addAction(zoomInAction_);
    zoomOutAction_ = new QAction(tr("Zoom Out"), this);
    zoomOutAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(zoomOutAction_, &QAction::triggered, this, &ScreenshotZoomView::zoomOut);
    addAction(zoomOutAction_);

    // Only the owner's moves set the zoom: apply() moves the slider with its signals blocked.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { setZoom(static_cast<double>(value) / sliderUnits); });
    connect(fitButton_, &QPushButton::clicked, this, [this] { setZoom(std::nullopt); });
    connect(ownSizeButton_, &QPushButton::clicked, this, [this] { setZoom(1.0); });
    connect(doneButton_, &QPushButton::clicked, this, [this] { window()->close(); });
    // Return presses the focused button, and is the sheet's default action anywhere else,
    // also when no dialog hosts the view.
    auto* doneAction = new QAction(doneButton_->text(), this);
    doneAction->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(doneAction, &QAction::triggered, this, [this] {
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        (focused && isAncestorOf(focused) ? focused : doneButton_)->click();
    });
    addAction(doneAction);

    apply();
}

ScreenshotZoomView::~ScreenshotZoomView() = default;

void ScreenshotZoomView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loadStarted_) load();
}

void ScreenshotZoomView::load() {
    loadStarted_ = true;
    image_.reset();
    unavailable_ = false;
    picture_->setImage(nullptr);
    apply();
    StoredPicture::loadTelling(url_, vault_, this, [this](StoredPicture::Reading reading) {
        image_ = std::move(reading.image);
        unavailable_ = !image_;
        unavailableReason_ = reading.unavailable;
        picture_->setImage(image_ ? &*image_ : nullptr);
        apply();
    });
}

double ScreenshotZoomView::fit() const {
    if (!image_) return 1.0;
    const double width = image_->width();
    const double height = image_->height();
    if (width > 0 && height > 0 && viewport_.width() > 0 && viewport_.height() > 0) {
        return std::min(viewport_.width() / width, viewport_.height() / height);
    }
    return 1.0;
}

void ScreenshotZoomView::setZoom(std::optional<double> zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    apply();
}

void ScreenshotZoomView::zoomIn() {
    if (!unavailable_) setZoom(std::min(scale() * zoomStep, maximumZoom));
}

void ScreenshotZoomView::zoomOut() {
    if (!unavailable_) setZoom(std::max(scale() / zoomStep, minimumZoom));
}

QString ScreenshotZoomView::percentText() const { return unavailable_ ? QString() : Formats::percent(scale()); }

void ScreenshotZoomView::apply() {
    const double inUse = scale();
    {
        // The slider can only show 10 to 300 percent; the scale itself is never clamped here.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(sliderValue(inUse));
    }
    percent_->setText(percentText());
    slider_->setValueText(percentText());
    // Without a picture there is nothing to zoom.
    slider_->setEnabled(!unavailable_);
    zoomInAction_->setEnabled(!unavailable_);
    zoomOutAction_->setEnabled(!unavailable_);
    fitButton_->setEnabled(!unavailable_ && zoom_.has_value());
    fitAction_->setEnabled(fitButton_->isEnabled());
    ownSizeButton_->setEnabled(!unavailable_ && zoom_ != 1.0);
    ownSizeAction_->setEnabled(ownSizeButton_->isEnabled());

    QScrollBar* across = area_->horizontalScrollBar();
    QScrollBar* down = area_->verticalScrollBar();
    const QSize visible = area_->viewport()->size();
    const QSize before = picture_->size();
    // The point in the middle of the view, as a share of the picture, stays in the middle.
    const QPointF middle(before.width() > 0 ? (across->value() + visible.width() / 2.0) / before.width() : 0.5,
                         before.height() > 0 ? (down->value() + visible.height() / 2.0) / before.height() : 0.5);
    QSize size = viewport_;
    if (image_) {
        size = QSize(std::max(1, static_cast<int>(std::lround(image_->width() * inUse))),
                     std::max(1, static_cast<int>(std::lround(image_->height() * inUse))));
    }
    if (size != before) {
        picture_->resize(size);
        across->setValue(static_cast<int>(std::lround(middle.x() * size.width() - visible.width() / 2.0)));
        down->setValue(static_cast<int>(std::lround(middle.y() * size.height() - visible.height() / 2.0)));
    }
    busy_->setVisible(!image_ && !unavailable_);
    busy_->move((picture_->width() - busy_->width()) / 2, (picture_->height() - busy_->height()) / 2);
    picture_->update();
    Q_EMIT changed();
}

bool ScreenshotZoomView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize && area_->size() != viewport_) {
        viewport_ = area_->size();
        apply();
    }
    return QWidget::eventFilter(watched, event);
}

void ScreenshotZoomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::background());
}

}  // namespace quillory
