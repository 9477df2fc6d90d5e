// The strip across the top of the workspace's main column, 52 high: the brand, the search
// well, the lens picker, a gap, the record button and the trailing group (appearance menu,
// settings). Its empty parts move the window like a title bar.
//
// The well takes what the row leaves it between 150 and 420; when that leaves the record
// button too little room for its full form, the button shows its symbol alone.
#pragma once

#include "app/views/workspace/window_drag_region.h"

namespace quillory {

class AppModel;
class AppearancePicker;
class HeaderIconButton;
class LensPicker;
class RecordButton;
class SearchWell;
class WorkspaceState;

class TopBar : public WindowDragRegion {
    Q_OBJECT

public:
    static constexpr int barHeight = 52;
    static constexpr int sideInset = 16;
    static constexpr int spacing = 12;
    static constexpr int minimumGap = 8;

    // How the row is shared out at a width.
    struct Plan {
        int well = 0;
        bool fullRecord = true;
        bool operator==(const Plan&) const = default;
    };
    // `fixed` is the width of everything but the well and the record button (brand, picker,
    // trailing group, insets, spacings and the smallest gap).
    static Plan plan(int width, int fixed, int recordFull, int recordCompact);

    TopBar(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    QWidget* brand() const { return brand_; }
    SearchWell* searchWell() const { return well_; }
    LensPicker* lensPicker() const { return picker_; }
    RecordButton* recordButton() const { return record_; }
    AppearancePicker* appearancePicker() const { return appearance_; }
    HeaderIconButton* settingsButton() const { return settings_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The settings button was pressed: the application opens (or raises) its settings window.
    void settingsRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    int fixedWidth() const;

    AppModel& model_;
    QWidget* brand_;
    SearchWell* well_;
    LensPicker* picker_;
    RecordButton* record_;
    QWidget* trailing_;
    AppearancePicker* appearance_;
    HeaderIconButton* settings_;
};

}  // namespace quillory
