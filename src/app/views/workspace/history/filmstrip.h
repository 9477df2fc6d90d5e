// The filmstrip under the day strip: 88 high, one tile per listed memory from the oldest to the
// newest (FilmstripTile draws them, 9 apart), led by the "Earlier" tile while older screenshots
// can still be listed. Its ends fade into the window's background. A click on a tile selects
// its memory; the "Earlier" tile lists older ones. With the keyboard in the strip, left and
// right step the selection and Return or Space enlarge it; the list's current tile is the
// selected memory's.
//
// The strip scrolls the selected tile to its middle whenever its anchor changes: the selected
// memory's place from the oldest, whether the earlier tile shows, the strip's width and the
// selected id. So a new screenshot at the newest end leaves it where it is, while older ones
// added on the left, the earlier tile coming or going, a resize or another selection centre
// it again. It keeps its width in the window state's filmstripWidth. While hidden it holds no
// copy of the list.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <unordered_map>

class QListView;

namespace quillory {

class AppModel;
class EarlierRow;
class FadedEdges;
class FilmstripModel;
class WorkspaceState;

class Filmstrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 88;
    static constexpr int spacing = 9;

    Filmstrip(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    // "index from the oldest:can show earlier:whole width:id", or none without a listed
    // selection. `positions` are the places in the newest-first list of `listed` memories.
    static std::optional<QString> anchor(const std::optional<std::string>& selectedID,
                                         const std::unordered_map<std::string, int>& positions, std::size_t listed,
                                         bool canShowEarlier, qreal width);
    std::optional<QString> anchor() const;

    QListView* list() const { return list_; }
    FilmstripModel* tiles() const { return tiles_; }
    bool showsEarlierTile() const;
    // Scrolls the selected tile to the middle, as far as the strip allows.
    void centreSelection();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void listChanged();
    // The list's current and selected tile become the selected memory's.
    void markCurrent();
    // Re-centres when the anchor changed.
    void follow();

    AppModel& model_;
    WorkspaceState& state_;
    FilmstripModel* tiles_;
    EarlierRow* earlier_;
    QListView* list_;
    FadedEdges* fade_;
    std::optional<QString> anchor_;
};

}  // namespace quillory
