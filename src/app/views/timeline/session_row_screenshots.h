// The screenshot section at the foot of a session card. Collapsed, it shows screenshots
// spread evenly over the stretch (its first and last included) and, when the stretch holds
// more than those, a tile "All N" that expands the section into a grid of every screenshot
// with a "Show fewer" button under it.
//
// Five screenshots are sampled when the card is wide enough for them and the tile; a narrower
// card samples as many as fit beside the tile, so nothing is cut off at the window's smallest
// width. The grid takes as many columns of 116 to 150 as fit, 8 apart, and builds the
// thumbnails of the band of it that is on screen only (a stretch may hold thousands).
//
// A thumbnail (SessionThumbnail) is a 116 by 72 picture with corners of 5 and its time under
// it; a click selects its screenshot and switches the window to the moments lens. Its picture
// comes from the shared thumbnail cache and is read only once the thumbnail is painted, so
// thumbnails off screen read nothing.
#pragma once

#include "app/views/timeline/session_button.h"
#include "core/retrieval/day_sessions.h"
#include "core/store/image_vault.h"
#include "core/store/memory.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quillory {

class AppModel;

class SessionThumbnail : public SessionButton {
    Q_OBJECT

public:
    static constexpr int pictureWidth = 116;
    static constexpr int pictureHeight = 72;
    static constexpr int timeGap = 4;
    static constexpr qreal cornerRadius = 5;
    // Room around the picture for the half of its ring that lies outside it.
    static constexpr int ringRoom = 1;

    // `url`: none without a store. `choose` runs on a click.
    SessionThumbnail(Memory memory, bool selected, std::optional<std::filesystem::path> url,
                     std::optional<ImageVault> vault, std::function<void()> choose, QWidget* parent = nullptr);

    const Memory& memory() const { return memory_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHovering() const { return hovering_; }
    const std::optional<std::filesystem::path>& url() const { return url_; }

    // The picture and its time, without the ring's room.
    static int faceHeight();
    // The time under the picture, and the tooltip and accessible name.
    QString timeText() const;
    static QString help(const Memory& memory);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Memory memory_;
    bool selected_;
    std::optional<std::filesystem::path> url_;
    std::optional<ImageVault> vault_;
    QString key_;
    bool hovering_ = false;
};

// "All N": expands the section.
class ShowAllTile : public SessionButton {
    Q_OBJECT

public:
    ShowAllTile(std::int64_t count, std::function<void()> expand, QWidget* parent = nullptr);

    void setCount(std::int64_t count);
    std::int64_t count() const { return count_; }
    QString label() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t count_;
};

class SessionRowScreenshots : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int partSpacing = 9;
    static constexpr int sampled = 5;
    static constexpr int narrowestColumn = SessionThumbnail::pictureWidth;
    static constexpr int widestColumn = 150;

    SessionRowScreenshots(const Session& session, AppModel& model, QWidget* parent = nullptr);

    // A new value of the stretch: the thumbnails follow its screenshots.
    void setSession(const Session& session);
    bool isExpanded() const { return expanded_; }
    // Switches the form; the card's height changes with it.
    void setExpanded(bool expanded);
    // The part of the section (its own coordinates) that is on screen, or none for all of it.
    void setVisibleBand(std::optional<std::pair<int, int>> band);

    // The memories shown collapsed at `width`, and whether the tile shows beside them.
    struct Strip {
        std::vector<Memory> memories;
        bool tile = false;
    };
    static Strip strip(const std::vector<Memory>& memories, int width);
    // The grid at `width`: its number of columns and their width.
    struct Grid {
        int columns = 1;
        int columnWidth = narrowestColumn;
    };
    static Grid grid(int width);
    // The section's height at `width` for a stretch of `count` screenshots.
    static int heightFor(std::int64_t count, int width, bool expanded);

    // One screenshot of the stretch as a thumbnail.
    SessionThumbnail* picture(const Memory& memory);

    // What is built now (for tests).
    QList<SessionThumbnail*> thumbnails() const;
    ShowAllTile* tile() const { return tile_; }
    QAbstractButton* showFewer() const { return showFewer_; }

Q_SIGNALS:
    // The tile or "Show fewer" was clicked: the row changes its form.
    void expansionRequested(bool expanded);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeStrip();
    void placeGrid();
    void followSelection();
    static int showFewerHeight();

    AppModel& model_;
    std::vector<Memory> memories_;
    bool expanded_ = false;
    std::optional<std::pair<int, int>> band_;
    // Collapsed: the sampled thumbnails in order. Expanded: the built cells by index.
    std::vector<SessionThumbnail*> strip_;
    std::map<std::size_t, SessionThumbnail*> cells_;
    ShowAllTile* tile_;
    QAbstractButton* showFewer_;
};

}  // namespace quillory
