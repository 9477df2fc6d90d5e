// The sheet that shows the selected screenshot enlarged, modal to the workspace window. It is
// up exactly while the model's showsEnlarged is set: closing it clears the flag, and clearing
// the flag closes it. Its content is the ScreenshotZoomView of the selected screenshot, or,
// when nothing is selected or its picture file is unknown, "Screenshot unavailable" with a
// "Done" button (Return) that closes it. The content follows the selection while the sheet is
// up; when nothing is selected any more, the screenshot shown stays unless it was removed
// from the library (only then does the sheet say so).
#pragma once

#include "core/store/memory.h"

#include <QDialog>

#include <optional>
#include <string>

class QVBoxLayout;

namespace quillory {

class AppModel;

class EnlargedSheet : public QDialog {
    Q_OBJECT

public:
    EnlargedSheet(AppModel& model, QWidget* parent);

    // The id of the screenshot shown, or none while the fallback shows.
    const std::optional<std::string>& shownID() const { return shownID_; }
    QWidget* content() const { return content_; }

    // Rebuilds the content when the screenshot to show has changed.
    void follow();

private:
    QWidget* fallback();

    AppModel& model_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    bool hasContent_ = false;
    std::optional<std::string> shownID_;
    std::optional<Memory> shown_;
};

}  // namespace quillory
