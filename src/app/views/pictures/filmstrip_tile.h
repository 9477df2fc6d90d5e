// One tile of the filmstrip under the viewer, as an item delegate (the filmstrip lists up to
// 20,000 screenshots): a 104 by 62 thumbnail with corners of 4 and the time below it, inset 2
// on every side. The selected tile has an accent outline of 2 and an accent time; under the
// pointer an unselected one has a hairline outline and a primary time. A click chooses the
// tile's screenshot. Its tooltip is "App · 2:07 PM", never with seconds.
//
// The model's rows carry the memory in MemoryRole and whether it is the selected one in
// SelectedRole (FilmstripModel does both). The view's viewport gets hover tracking and repaints
// when a thumbnail arrives.
#pragma once

#include "core/store/image_vault.h"
#include "core/store/memory.h"

#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <filesystem>
#include <optional>

class QAbstractItemView;

namespace quillory {

class FilmstripTile : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role { MemoryRole = Qt::UserRole + 1, SelectedRole };

    static constexpr int thumbnailWidth = 104;
    static constexpr int thumbnailHeight = 62;
    static constexpr int inset = 2;
    static constexpr int spacing = 5;

    // Paints the tiles of `view` and is owned by it.
    explicit FilmstripTile(QAbstractItemView* view);

    // Where pictures are: the store's images folder (absent without a store) and the vault.
    void setPictures(std::optional<std::filesystem::path> imagesFolder, std::optional<ImageVault> vault);
    // Whether the time shows seconds (the model's showsSecondsInStrip).
    void setShowsSeconds(bool showsSeconds);
    // Writes the times again, in the time zone as it is now.
    void forgetTimes();
    bool showsSeconds() const { return showsSeconds_; }

    // The time under the tile: with seconds when asked, else hours and minutes.
    static QString timeText(const Memory& memory, bool showsSeconds);
    // "App · 2:07 PM" and "App at 2:07 PM", never with seconds.
    static QString help(const Memory& memory);
    static QString accessibleLabel(const Memory& memory);
    // The whole tile's size.
    static QSize tileSize();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    // The tile of the memory with this id was clicked: the filmstrip selects it.
    void chosen(const std::string& id);

private:
    // The thumbnail of the file `name` as a tile draws it (fill, fitted picture, rounded
    // corners) at the pixels of `ratio`, made once for the tiles on screen: a frame then copies
    // pixels instead of scaling and clipping again. Without a picture (and an empty name), the
    // fill alone, which every such tile shares.
    QPixmap drawnThumbnail(const QString& name, const std::optional<QImage>& image, qreal ratio) const;

    // The time under a tile, written once per memory shown: the locale's time format is
    // costly to apply, and the same tiles are painted again and again while the strip moves.
    QString drawnTime(const Memory& memory) const;

    QAbstractItemView* view_;
    mutable QCache<QString, QPixmap> drawn_;
    mutable QCache<qint64, QString> times_;
    std::optional<std::filesystem::path> imagesFolder_;
    std::optional<ImageVault> vault_;
    bool showsSeconds_ = false;
};

}  // namespace quillory
