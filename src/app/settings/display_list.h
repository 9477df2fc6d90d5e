// The connected displays, one line each: the display that holds the window the owner is in
// is "Captured", the others are "Not captured" with a warning, since a capture takes only
// the display of the front window.
#pragma once

#include "core/capture/screen_source.h"

#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace quillory {

class DisplayList : public QWidget {
    Q_OBJECT

public:
    explicit DisplayList(QWidget* parent = nullptr);

    // Shows `names` in order with the one at `captured` marked as captured.
    void setDisplays(const QStringList& names, int captured);
    QStringList names() const { return names_; }
    int captured() const { return captured_; }

    // Which of the desktop's displays (by their connectors, "HDMI-1", the primary one first)
    // holds the front window: the display the window overlaps most, matched by its name, else
    // by its place among the screen's displays. The first when there is no front window, or
    // it lies on no display.
    static int capturedPosition(const QStringList& connectors, const std::vector<ScreenDisplay>& displays,
                                const std::optional<ScreenWindow>& front);

private:
    QVBoxLayout* rows_;
    QStringList names_;
    int captured_ = -1;
    bool shown_ = false;
};

}  // namespace quillory
