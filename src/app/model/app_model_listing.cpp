// Listing and navigation: reading the list for the filters, paging to earlier screenshots,
// the selection, the day filter, the grouping into stretches of work, and the search hint.
#include "app/model/app_model.h"

namespace quillory {

QCoro::Task<> AppModel::refresh() { co_return; }

void AppModel::scheduleRefresh() {}

QCoro::Task<> AppModel::showEarlier() { co_return; }

void AppModel::step(int) {}

void AppModel::shiftDay(int) {}

void AppModel::workspaceAppeared() {}

void AppModel::workspaceDisappeared() {}

void AppModel::dismissSearchHint() {}

bool AppModel::showsWorkspace() const { return openWorkspaces_ > 0; }

std::optional<Memory> AppModel::selected() const {
    if (!selectedID_) return std::nullopt;
    const auto found = positions_.find(*selectedID_);
    if (found == positions_.end()) return std::nullopt;
    return memories_.at(static_cast<std::size_t>(found->second));
}

std::optional<std::filesystem::path> AppModel::imageURL() const {
    const auto memory = selected();
    if (!memory || !store_) return std::nullopt;
    return store_->images() / memory->filename;
}

QString AppModel::dateTitle() const { return {}; }

bool AppModel::canShowEarlier() const { return listing_ == Listing::newestAcrossDays && memories_.size() < 20000; }

bool AppModel::showsSearchHint() const { return !isDemo_ && !hasSeenSearchHint_ && stats_.count > 0; }

void AppModel::setQuery(const QString& query) { publish(query_, query, &AppModel::queryChanged); }

void AppModel::setDay(std::optional<double> day) { publish(day_, day, &AppModel::dayChanged); }

void AppModel::setAppFilter(const std::optional<std::string>& app) { publish(appFilter_, app, &AppModel::appFilterChanged); }

void AppModel::setQuestion(const QString& question) { publish(question_, question, &AppModel::questionChanged); }

void AppModel::setSelectedID(const std::optional<std::string>& id) { publish(selectedID_, id, &AppModel::selectedIDChanged); }

void AppModel::setListedByMeaning(bool listed) { publish(listedByMeaning_, listed, &AppModel::listedByMeaningChanged); }

void AppModel::setMemories(Memories memories) { publish(memories_, std::move(memories), &AppModel::memoriesChanged); }

void AppModel::regroup() {}

}  // namespace quillory
