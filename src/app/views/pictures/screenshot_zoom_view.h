// The content of the sheet in which the owner looks at one stored screenshot closely: 960 by
// 630, a header (the application, the date and time with seconds, a zoom
// slider, the percentage, "Fit", "100%" and "Done") above the picture in an area that scrolls
// both ways. The picture is fitted to the area until a control sets a zoom between 10 and
// 300 percent; "Fit" (Ctrl+0) fits it again, "100%" (Ctrl+1) shows its own size, Ctrl+= (or
// Ctrl++) and Ctrl+- zoom in and out by a quarter; "Done" and Return close the window it is in
// (the workspace's EnlargedSheet, a window-modal dialog).
//
// While the picture loads a progress indicator turns; a picture that cannot be read, opened
// or decoded shows "Screenshot unavailable", and then the slider, "Fit", "100%" and the zoom
// keys are disabled and no percentage shows.
#pragma once

#include "app/views/pictures/picture_unavailable.h"
#include "core/store/image_vault.h"
#include "core/store/memory.h"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <optional>

class QAction;
class QPushButton;
class QScrollArea;

namespace quillory {

class DigitLabel;
class SpokenSlider;
class Spinner;

class ScreenshotZoomView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 960;
    static constexpr int sheetHeight = 630;
    static constexpr double minimumZoom = 0.1;
    static constexpr double maximumZoom = 3.0;
    static constexpr double zoomStep = 1.25;

    ScreenshotZoomView(const Memory& memory, const std::filesystem::path& url, const std::optional<ImageVault>& vault,
                       QWidget* parent = nullptr);
    ~ScreenshotZoomView() override;

    // The chosen scale; none while the picture is fitted.
    const std::optional<double>& zoom() const { return zoom_; }
    void setZoom(std::optional<double> zoom);
    // The scale at which the whole picture fits the area: 1 without a picture or before the
    // area is measured; not capped, so a small picture fits above 1.
    double fit() const;
    // The scale in use: the zoom, else the fitting scale.
    double scale() const { return zoom_ ? *zoom_ : fit(); }

    void zoomIn();
    void zoomOut();

    // The picture area as last measured.
    QSize viewport() const { return viewport_; }
    bool hasImage() const { return image_.has_value(); }
    bool isUnavailable() const { return unavailable_; }
    // Why the picture is unavailable (meaningful only while it is).
    PictureUnavailable::Reason unavailableReason() const { return unavailableReason_; }
    // The percentage the header shows; none while the picture is unavailable.
    QString percentText() const;

Q_SIGNALS:
    // The scale in use, the picture or the unavailable state changed.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Picture;

    void load();
    void apply();

    Memory memory_;
    std::filesystem::path url_;
    std::optional<ImageVault> vault_;
    std::optional<QImage> image_;
    bool unavailable_ = false;
    PictureUnavailable::Reason unavailableReason_ = PictureUnavailable::Reason::missing;
    bool loadStarted_ = false;
    std::optional<double> zoom_;
    QSize viewport_{0, 0};

    SpokenSlider* slider_;
    DigitLabel* percent_;
    QPushButton* fitButton_;
    QPushButton* ownSizeButton_;
    QPushButton* doneButton_;
    QAction* fitAction_;
    QAction* ownSizeAction_;
    QAction* zoomInAction_;
    QAction* zoomOutAction_;
    QScrollArea* area_;
    Picture* picture_;
    Spinner* busy_;
};

}  // namespace quillory
