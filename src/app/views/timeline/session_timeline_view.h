// The timeline lens: the listed screenshots as the day's stretches of work, one SessionRow per
// stretch of the model's sessions in a scrolling column (SessionColumn), with day headers while
// the list spans several days and the time away between stretches of one day.
//
// While the model groups the list and no stretch exists yet, the column is hidden and a spinner
// turns in its place; the first stretches fade in over 0.15 s unless motion is reduced.
//
// The list keeps the stretch that holds the selected screenshot in view: when the selection
// moves into another stretch, that stretch's row scrolls to the middle of the column (over
// 0.2 s, eased out, unless motion is reduced). It scrolls to a stretch once: selecting again
// within it scrolls nothing, even after the owner scrolled away. A new number of stretches (a
// regrouped list) centres the selection's stretch again without animation, as do showing
// the lens and a change of the visible area's height.
#pragma once

#include "core/retrieval/day_sessions.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QVariantAnimation;

namespace quillory {

class AppModel;
class SessionColumn;
class Spinner;

class SessionTimelineView : public QWidget {
    Q_OBJECT

public:
    explicit SessionTimelineView(AppModel& model, QWidget* parent = nullptr);

    // The first stretch of `sessions` (in their order) that holds `holding`, both ends
    // included; none when no stretch does.
    static const Session* session(const std::vector<Session>& sessions, double holding);
    const Session* session(double holding) const;

    // Scrolls to the stretch of the selected screenshot when `id` is the selection's and that
    // stretch was not the last one scrolled to.
    void follow(const std::optional<std::string>& id, bool animated);
    // The id of the stretch the list last scrolled to.
    const std::optional<std::string>& followed() const { return followed_; }
    // Day headers are shown: the list is not limited to one day.
    bool showsDays() const;

    QScrollArea* scrollArea() const { return scroll_; }
    SessionColumn* column() const { return column_; }
    Spinner* spinner() const { return spinner_; }
    // The column shows (not hidden for the first grouping).
    bool showsColumn() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sessionsChanged();
    void groupingChanged();
    void fitColumn();
    void scrollTo(int value, bool animated);
    void fadeIn();

    AppModel& model_;
    QScrollArea* scroll_;
    SessionColumn* column_;
    Spinner* spinner_;
    // Over the column while the first stretches fade in.
    QWidget* veil_;
    QVariantAnimation* scrolling_;
    QVariantAnimation* fading_;
    std::optional<std::string> followed_;
    std::size_t count_ = 0;
};

}  // namespace quillory
