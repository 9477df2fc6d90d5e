/*
 * Holds the strip's memories in order, with an index from id to row, and answers the per-row roles
 * the tiles use. A new list resets the whole model. A selection change emits dataChanged for only
 * the old and new selected rows, so the view repaints just those two tiles.
 */
#include "app/views/workspace/history/filmstrip_model.h"

#include "app/views/common/memory_metatype.h"
#include "app/views/pictures/filmstrip_tile.h"

namespace quillory {

FilmstripModel::FilmstripModel(QObject* parent) : QAbstractListModel(parent) {}

void FilmstripModel::setMemories(std::vector<Memory> memories) {
    beginResetModel();
    memories_ = std::move(memories);
    rows_.clear();
    rows_.reserve(memories_.size());
    // If two memories share an id, emplace keeps the first row for it.
    for (std::size_t row = 0; row < memories_.size(); ++row) rows_.emplace(memories_[row].id, static_cast<int>(row));
    endResetModel();
}

void FilmstripModel::setSelectedID(const std::optional<std::string>& id) {
    // An equal selection emits nothing.
    if (id == selectedID_) return;
    const std::optional<std::string> previous = selectedID_;
    selectedID_ = id;
    // The previous row is announced first, then the new one. announceRow skips an empty id or one
    // missing from the list.
    announceRow(previous);
    announceRow(selectedID_);
}

void FilmstripModel::announceRow(const std::optional<std::string>& id) {
    if (!id) return;
    if (const auto row = rowOf(*id)) {
        const QModelIndex changed = index(*row);
        Q_EMIT dataChanged(changed, changed, {FilmstripTile::SelectedRole});
    }
}

std::optional<int> FilmstripModel::rowOf(const std::string& id) const {
    const auto found = rows_.find(id);
    if (found == rows_.end()) return std::nullopt;
    return found->second;
}

int FilmstripModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(memories_.size());
}

QVariant FilmstripModel::data(const QModelIndex& index, int role) const {
    // Out-of-range rows answer with an empty variant instead of reading past the vector.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Memory& memory = memories_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case FilmstripTile::MemoryRole:
        return QVariant::fromValue(memory);
    case FilmstripTile::SelectedRole:
        // With nothing selected, the empty optional never equals an id, so every row reads false.
        return selectedID_ == memory.id;
    case Qt::ToolTipRole:
        return FilmstripTile::help(memory);
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole:
        return FilmstripTile::accessibleLabel(memory);
    default:
        return {};
    }
}

}  // namespace quillory
