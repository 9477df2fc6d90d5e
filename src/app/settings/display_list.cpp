/*
 * Shows the connected displays as a column of notes and works out which of them a capture takes.
 * setDisplays rebuilds the rows only when the names or the captured index change. capturedPosition
 * maps the front window onto a connector index by way of DisplayChooser.
 */
#include "app/settings/display_list.h"

#include "app/look/surfaces.h"
#include "core/capture/display_chooser.h"

#include <QVBoxLayout>

namespace quillory {

DisplayList::DisplayList(QWidget* parent) : QWidget(parent), rows_(new QVBoxLayout(this)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
}

void DisplayList::setDisplays(const QStringList& names, int captured) {
    // shown_ makes sure the first call always builds rows, even for an empty list with a captured
    // index of -1.
    if (shown_ && names == names_ && captured == captured_) return;
    shown_ = true;
    names_ = names;
    captured_ = captured;
    // takeAt(0) is repeated until it returns null, deleting each note or divider widget along with
    // its layout item.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (names.isEmpty()) {
        rows_->addWidget(new Note(tr("No display is connected"), QStringLiteral("display"), Palette::secondary));
        return;
    }
    for (int i = 0; i < names.size(); ++i) {
        // Dividers go only between rows, never before the first one.
        if (i > 0) rows_->addWidget(new RowDivider);
        if (i == captured) {
            rows_->addWidget(new Note(names[i], QStringLiteral("display"), Palette::secondary, tr("Captured")));
        } else {
            rows_->addWidget(new Note(names[i], QStringLiteral("display.trianglebadge.exclamationmark"), Palette::warning,
                                      tr("Not captured")));
        }
    }
}

int DisplayList::capturedPosition(const QStringList& connectors, const std::vector<ScreenDisplay>& displays,
                                  const std::optional<ScreenWindow>& front) {
    if (!front || connectors.isEmpty()) return 0;
    std::vector<ScreenRect> frames;
    frames.reserve(displays.size());
    for (const ScreenDisplay& display : displays) frames.push_back(display.frame);
    const auto best = DisplayChooser::best(front->frame, frames);
    if (!best) return 0;
    // A match by name wins. Otherwise the best display's position among the screen's displays is
    // used when it is within range; for example, a best of 2 with only 2 connectors falls back to
    // 0.
    const int named = connectors.indexOf(QString::fromStdString(displays[*best].name));
    if (named >= 0) return named;
    return *best < static_cast<std::size_t>(connectors.size()) ? static_cast<int>(*best) : 0;
}

}  // namespace quillory
