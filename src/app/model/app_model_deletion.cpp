// Deletion and retention: the selected screenshot, the whole history, and screenshots older
// than the retention period.
#include "app/model/app_model.h"

#include "core/time/local_calendar.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace quillory {

namespace {

// Retention runs at most this often unless forced.
constexpr double pruneSpacing = 60;

}  // namespace

std::optional<QString> AppModel::historyTrouble() const {
    if (libraryState_ == LibraryState::unavailable) return tr("History is unavailable.");
    if (libraryDamaged_) return tr("The history database is damaged.");
    return std::nullopt;
}

QCoro::Task<> AppModel::deleteSelected() {
    if (!selectedID_) co_return;
    const std::string id = *selectedID_;
    // The next older memory, or the next newer one when the oldest listed goes.
    std::optional<std::string> neighbour;
    if (const auto found = positions_.find(id); found != positions_.end()) {
        const auto at = static_cast<std::size_t>(found->second);
        if (at + 1 < memories_.size()) {
            neighbour = memories_[at + 1].id;
        } else if (at >= 1) {
            neighbour = memories_[at - 1].id;
        }
    }
    const std::shared_ptr<HistoryStore> store = co_await openedStore();
    // Writing into a damaged file could only lose more of it.
    if (const std::optional<QString> trouble = historyTrouble()) {
        setErrorMessage(tr("Could not delete the screenshot: ") + *trouble);
        co_return;
    }

    const auto job = [store, id] { store->deleteMemory(id); };
    try {
        co_await storeWorker_.run(job);
        deletedIDs_.insert(id);
    } catch (const std::exception& error) {
        storeFailed(error, tr("Could not delete the screenshot: "));
    }
    // Also after a failure: the memory stays listed but no longer selected.
    if (neighbour) setSelectedID(neighbour);
    co_await dropGoneFromMeaningList(store);
    co_await refresh();
}

QCoro::Task<std::optional<QString>> AppModel::deleteAll() {
    stop();
    // Before the store is asked: a capture whose save ends after this keeps nothing of it.
    ++libraryEpoch_;
    const std::shared_ptr<HistoryStore> store = co_await openedStore();
    if (const std::optional<QString> trouble = historyTrouble()) {
        const QString message = tr("Could not delete history: ") + *trouble;
        setErrorMessage(message);
        co_return message;
    }
    // The next capture is saved whatever the screen shows.
    lastScreen_.reset();
    lastScreenSavedAt_ = distantPast;

    std::optional<QString> failure;
    const double asked = timers_.now();
    const auto job = [store] { store->deleteAll(); };
    try {
        co_await storeWorker_.run(job);
        // Every screenshot stamped before it was asked went, also one whose save ended after it.
        removedBefore_ = std::max(removedBefore_.value_or(asked), asked);
    } catch (const std::exception& error) {
        storeFailed(error, tr("Could not delete history: "));
        failure = errorMessage_;
    }
    co_await meaning_->unload();
    syncMeaning(false);
    // A list by meaning is never read again: the refresh reads the (empty) list of words.
    if (listedByMeaning_) {
        setListedByMeaning(false);
        setMemories({});
        setSelectedID(std::nullopt);
    }
    co_await refresh();
    co_return failure;
}

QCoro::Task<std::optional<QString>> AppModel::applyRetention(bool force) {
    if (retentionDays_ <= 0) co_return std::nullopt;
    const std::shared_ptr<HistoryStore> store = co_await openedStore();
    if (retentionDays_ <= 0) co_return std::nullopt;
    if (const std::optional<QString> trouble = historyTrouble()) {
        if (!force) co_return std::nullopt;
        const QString message = tr("Could not remove expired history: ") + *trouble;
        setErrorMessage(message);
        co_return message;
    }
    // Calendar days: across a change to or from summer time a day is 23 or 25 hours.
    const double cutoff = Calendar().addingDays(timers_.now(), -retentionDays_);
    const double now = timers_.uptime();
    if (!force && now - lastPruneAt_ < pruneSpacing) co_return std::nullopt;
    // Set before the store is asked: a failed run also counts as this minute's.
    lastPruneAt_ = now;

    std::optional<QString> failure;
    const auto job = [store, cutoff] { store->prune(cutoff); };
    try {
        co_await storeWorker_.run(job);
        removedBefore_ = std::max(removedBefore_.value_or(cutoff), cutoff);
    } catch (const std::exception& error) {
        storeFailed(error, tr("Could not remove expired history: "));
        failure = errorMessage_;
    }
    co_await dropGoneFromMeaningList(store);
    co_return failure;
}

bool AppModel::wasRemoved(const Memory& memory) const {
    return deletedIDs_.contains(memory.id) || (removedBefore_ && memory.timestamp < *removedBefore_);
}

QCoro::Task<> AppModel::dropGoneFromMeaningList(std::shared_ptr<HistoryStore> store) {
    if (!listedByMeaning_ || memories_.empty()) co_return;
    std::vector<std::string> asked;
    asked.reserve(memories_.size());
    for (const Memory& memory : memories_) asked.push_back(memory.id);
    const auto read = [store, asked] { return store->memories(asked); };
    std::vector<Memory> kept;
    try {
        kept = co_await storeWorker_.run(read);
    } catch (const std::exception&) {
        // The list stays as it is; opening a gone screenshot shows that its picture is gone.
        co_return;
    }
    // The list may have changed meanwhile: only the ids asked about and not answered go.
    std::unordered_set<std::string> gone(asked.begin(), asked.end());
    for (const Memory& memory : kept) gone.erase(memory.id);
    if (!listedByMeaning_ || gone.empty()) co_return;
    Memories listed = memories_;
    std::erase_if(listed, [&gone](const Memory& memory) { return gone.contains(memory.id); });
    if (listed.size() == memories_.size()) co_return;
    setMemories(std::move(listed));
    if (!selectedID_ || !positions_.contains(*selectedID_)) {
        setSelectedID(memories_.empty() ? std::nullopt : std::optional<std::string>(memories_.front().id));
    }
}

}  // namespace quillory
