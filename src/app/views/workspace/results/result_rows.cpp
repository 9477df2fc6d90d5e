/*
 * Serves the results list as a flat Qt list model that reads the AppModel's memories in place:
 * listed_ caps how many of them count as rows, and earlier_ adds one trailing row for "Show
 * earlier matches". reload resets the whole model, setShowsEarlier inserts or removes only that
 * trailing row, and setSelectedID emits dataChanged for just the old and new selected rows, found
 * through the model's id positions. Row lookups check both listed_ and the model's current size,
 * so a list shorter than listed_ yields no memory for the missing rows.
 */
#include "app/views/workspace/results/result_rows.h"

#include "app/look/formats.h"
#include "app/model/app_model.h"
#include "app/views/workspace/results/search_snippet.h"

namespace quillory {

ResultRows::ResultRows(AppModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {
    listed_ = static_cast<int>(model_.memories().size());
    selected_ = model_.selectedID();
}

// Hiding also drops the earlier row, so rowCount becomes zero and a later setShowsEarlier(true)
// inserts at row 0.
void ResultRows::reload(bool listed) {
    beginResetModel();
    listed_ = listed ? static_cast<int>(model_.memories().size()) : 0;
    if (!listed) earlier_ = false;
    endResetModel();
}

void ResultRows::setShowsEarlier(bool shows) {
    if (shows == earlier_) return;
    if (shows) {
        // The earlier row always sits at position listed_, right after the last memory.
        beginInsertRows({}, listed_, listed_);
        earlier_ = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, listed_, listed_);
        earlier_ = false;
        endRemoveRows();
    }
}

void ResultRows::setSelectedID(const std::optional<std::string>& id) {
    if (id == selected_) return;
    // The old id is copied before selected_ changes so that both rows get a dataChanged; an id
    // with no listed row is skipped by announce.
    const std::optional<std::string> previous = selected_;
    selected_ = id;
    announce(previous);
    announce(selected_);
}

// An empty pair of layout signals makes the view ask every row's sizeHint again without resetting
// the model.
void ResultRows::remeasure() {
    Q_EMIT layoutAboutToBeChanged();
    Q_EMIT layoutChanged();
}

void ResultRows::announce(const std::optional<std::string>& id) {
    if (!id) return;
    if (const auto row = rowOf(*id)) Q_EMIT dataChanged(index(*row), index(*row));
}

const Memory* ResultRows::memory(int row) const {
    const auto& memories = model_.memories();
    if (row < 0 || row >= listed_ || row >= static_cast<int>(memories.size())) return nullptr;
    return &memories[static_cast<std::size_t>(row)];
}

bool ResultRows::isSelected(int row) const {
    const Memory* listed = memory(row);
    return listed && selected_ == listed->id;
}

std::optional<int> ResultRows::rowOf(const std::string& id) const {
    const auto& positions = model_.positions();
    const auto found = positions.find(id);
    // A memory past listed_ has a position in the model but no row in this list.
    if (found == positions.end() || found->second >= listed_) return std::nullopt;
    return found->second;
}

QString ResultRows::spokenPassage(const Memory& memory) const {
    // The row shows a few lines of the passage; a text without the word is cut as long.
    constexpr int spokenLength = 200;
    QString passage = SearchSnippet::passageText(QString::fromStdString(memory.text), model_.query());
    if (passage.size() > spokenLength) {
        // With a 300-character passage whose last space before 200 is at 180, 180 characters are
        // kept plus "…"; a last space at 80, or none (-1), cuts at exactly 200.
        const qsizetype space = passage.lastIndexOf(QLatin1Char(' '), spokenLength);
        passage = passage.left(space > spokenLength / 2 ? space : spokenLength) + QStringLiteral("…");
    }
    return passage;
}

// Any valid parent has no children, as the list is flat.
int ResultRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : listed_ + (earlier_ ? 1 : 0); }

QVariant ResultRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (isEarlierRow(index.row())) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return tr("Show earlier matches");
        return {};
    }
    const Memory* listed = memory(index.row());
    if (!listed) return {};
    switch (role) {
    case Qt::DisplayRole:
        return tr("%1 at %2").arg(QString::fromStdString(listed->appName), Formats::time(listed->timestamp));
    case Qt::AccessibleTextRole:
        // What a reader sees of the row: the application, the time and the passage.
        return tr("%1 at %2: %3")
            .arg(QString::fromStdString(listed->appName), Formats::time(listed->timestamp), spokenPassage(*listed));
    default:
        return {};
    }
}

}  // namespace quillory
