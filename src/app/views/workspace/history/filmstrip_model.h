// The rows of a filmstrip: one memory each, in the order given, with the one whose id is
// selected marked. Hands FilmstripTile its memory and selection, and item views the tile's
// tooltip and accessible label.
#pragma once

#include "core/store/memory.h"

#include <QAbstractListModel>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillory {

class FilmstripModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit FilmstripModel(QObject* parent = nullptr);

    void setMemories(std::vector<Memory> memories);
    const std::vector<Memory>& memories() const { return memories_; }
    // Marks the memory with this id (none: no row); only the rows that change are announced.
    void setSelectedID(const std::optional<std::string>& id);
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    // The row of a memory; none when it is not listed.
    std::optional<int> rowOf(const std::string& id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void announceRow(const std::optional<std::string>& id);

    std::vector<Memory> memories_;
    std::unordered_map<std::string, int> rows_;
    std::optional<std::string> selectedID_;
};

}  // namespace quillory
