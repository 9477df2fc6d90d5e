// The rows of the results column: the model's listed memories, newest first, read in place
// (no copy of a list of up to 20,000), and after them, while older matches can still be
// listed, the "Show earlier matches" row. Knows which row is selected and announces only the
// rows whose selection changes.
#pragma once

#include "core/store/memory.h"

#include <QAbstractListModel>

#include <optional>
#include <string>

namespace quillory {

class AppModel;

class ResultRows : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ResultRows(AppModel& model, QObject* parent = nullptr);

    // The model's list was replaced; `listed` false shows no rows at all (the column is hidden).
    void reload(bool listed = true);
    // Whether the "Show earlier matches" row follows the memories.
    void setShowsEarlier(bool shows);
    bool showsEarlier() const { return earlier_; }
    void setSelectedID(const std::optional<std::string>& id);
    // Every row is drawn anew and measured again (the query changed).
    void remeasure();

    // The memory of a row; none for the earlier row.
    const Memory* memory(int row) const;
    bool isEarlierRow(int row) const { return earlier_ && row == listed_; }
    bool isSelected(int row) const;
    // The row of a listed memory.
    std::optional<int> rowOf(const std::string& id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // The passage a row shows, as a screen reader speaks it.
    QString spokenPassage(const Memory& memory) const;
    void announce(const std::optional<std::string>& id);

    AppModel& model_;
    int listed_ = 0;
    bool earlier_ = false;
    std::optional<std::string> selected_;
};

}  // namespace quillory
