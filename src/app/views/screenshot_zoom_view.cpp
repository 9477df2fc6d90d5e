#include "app/views/screenshot_zoom_view.h"

namespace quillory {

// Constructs an empty widget, ignoring the memory, path and vault it is given.
ScreenshotZoomView::ScreenshotZoomView(const Memory&, const std::filesystem::path&, const std::optional<ImageVault>&,
                                       QWidget* parent)
    : QWidget(parent) {}

}  // namespace quillory
