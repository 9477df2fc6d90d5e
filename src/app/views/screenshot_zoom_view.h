// The enlarged screenshot: one stored picture looked at closely, zoomed or fitted, with its
// header. The workspace window's EnlargedSheet shows it while the model's showsEnlarged is set
// and a screenshot is selected whose picture file is known; to close the sheet, this view
// closes its window (window()->close()).
//
// Placeholder: it shows nothing until the pictures work fills it.
#pragma once

#include "core/store/image_vault.h"
#include "core/store/memory.h"

#include <QWidget>

#include <filesystem>
#include <optional>

namespace quillory {

class ScreenshotZoomView : public QWidget {
    Q_OBJECT

public:
    ScreenshotZoomView(const Memory& memory, const std::filesystem::path& url, const std::optional<ImageVault>& vault,
                       QWidget* parent = nullptr);
};

}  // namespace quillory
