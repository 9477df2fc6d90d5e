// The row under the viewer's picture: the application's icon and name, the window title, the
// time, the page link, then (after a flexible gap of at least 8) previous and next, a divider,
// and enlarge, recognised text, copy, show in the file manager and delete (off, with the reason
// as its tooltip, where the history cannot change). Items stand 9 apart in the callout size,
// with 14 above and below.
//
// Its own layout shares the width out: the time first (the long form with the date when it
// fits, else the time alone), then the title (cut in the middle), then the gap. The
// application's name keeps its width unless nothing else is left to give.
#pragma once

#include "core/store/memory.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class AppIcon;
class AppModel;
class Divider;
class ToolbarIconButton;
class WorkspaceState;

class ViewerToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 9;
    static constexpr int verticalPadding = 14;
    static constexpr int minimumGap = 8;

    // What the buttons do that needs more than the model and the state.
    struct Actions {
        std::function<void()> copyImage;
        std::function<void()> reveal;
    };

    ViewerToolbar(AppModel& model, WorkspaceState& state, Actions actions, QWidget* parent = nullptr);
    ~ViewerToolbar() override;

    // The screenshot the row speaks of; the buttons' states are read from the model again.
    void setMemory(const Memory& memory);

    // Whether stepping is impossible: previous at the oldest listed screenshot while nothing
    // earlier can be listed, next at the newest. Ids are compared (no selection and an empty
    // list count as equal).
    static bool previousDisabled(const std::optional<std::string>& selectedID, const std::vector<Memory>& oldestFirst,
                                 bool canShowEarlier);
    static bool nextDisabled(const std::optional<std::string>& selectedID, const std::vector<Memory>& oldestFirst);

    // What the row shows, for tests.
    bool showsTitle() const;
    bool showsLink() const;
    QString shownTime() const;
    QString longTime() const;
    QString shortTime() const;
    ToolbarIconButton* linkButton() const { return link_; }
    ToolbarIconButton* previousButton() const { return previous_; }
    ToolbarIconButton* nextButton() const { return next_; }
    ToolbarIconButton* enlargeButton() const { return enlarge_; }
    ToolbarIconButton* textButton() const { return text_; }
    ToolbarIconButton* copyButton() const { return copy_; }
    ToolbarIconButton* revealButton() const { return reveal_; }
    ToolbarIconButton* deleteButton() const { return delete_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Text;
    class TimeText;

    void followState();
    int fixedWidth() const;
    void place();

    AppModel& model_;
    WorkspaceState& state_;
    std::optional<Memory> memory_;

    AppIcon* icon_;
    Text* app_;
    Text* title_;
    TimeText* time_;
    ToolbarIconButton* link_;
    ToolbarIconButton* previous_;
    ToolbarIconButton* next_;
    Divider* divider_;
    ToolbarIconButton* enlarge_;
    ToolbarIconButton* text_;
    ToolbarIconButton* copy_;
    ToolbarIconButton* reveal_;
    ToolbarIconButton* delete_;
};

}  // namespace quillory
