// Listing and navigation: reading the list for the filters, paging to earlier screenshots,
// the selection, the day filter, the grouping into stretches of work, and the search hint.
#include "app/model/app_model.h"
#include "app/model/error_text.h"

#include "core/capture/selection_cursor.h"
#include "core/store/store_error.h"
#include "core/time/date_format.h"
#include "core/time/local_calendar.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <exception>

namespace quillory {

namespace {

// Memories listed at first without a day, and with one.
constexpr int acrossDaysLimit = 1500;
constexpr int oneDayLimit = 20000;
// Extra rows read when the same filters are read again, so new captures join the list.
constexpr int growthMargin = 100;
// Memories added by one request for earlier screenshots.
constexpr int page = 1500;
// Most rows asked of the store, before the probe row that tells whether more exist.
constexpr int readCap = 20100;
// Most memories ever listed.
constexpr int listCap = 20000;

// Neighbours closer than this show seconds in the strip.
constexpr double minuteApart = 60;

// Stretches of work: a pause longer than 10 minutes or a stretch longer than an hour starts
// a new one; four titles and keywords each.
constexpr double sessionGap = 600;
constexpr double sessionLongest = 3600;
constexpr std::size_t sessionKeywords = 4;

constexpr double refreshPause = 0.18;

// The list and the totals are read apart: a damaged table or index fails one of them, and
// the other still shows what it can.
struct Reading {
    std::optional<AppModel::Memories> fetched;
    std::optional<LibraryStats> stats;
    std::exception_ptr listFailure;
    std::exception_ptr statsFailure;
    // With totals of 0: whether the picture folder still holds a picture.
    bool picturesOnDisk = false;
};

}  // namespace

QCoro::Task<> AppModel::refresh() {
    const std::shared_ptr<HistoryStore> store = co_await openedStore();
    if (!store) co_return;
    // The refresh this schedules reads the new day.
    if (followToday()) co_return;
    if (listedByMeaning_ || !showsWorkspace()) {
        co_await refreshTotals(store);
        co_return;
    }
    co_await readList(store);
}

QCoro::Task<> AppModel::refreshTotals(std::shared_ptr<HistoryStore> store) {
    const auto job = [store] { return store->stats(); };
    try {
        LibraryStats stats = co_await storeWorker_.run(job);
        publish(stats_, std::move(stats), &AppModel::statsChanged);
    } catch (const StoreError& error) {
        // Totals are read again by the next refresh; the list stays as it is. Damage is told
        // at once all the same.
        if (error.isDamage()) storeFailed(error);
    } catch (const std::exception&) {
    }
}

QCoro::Task<> AppModel::readList(std::shared_ptr<HistoryStore> store) {
    const std::int64_t generation = ++refreshGeneration_;
    const Filters filters{query_, day_, appFilter_};
    const int base = filters.day ? oneDayLimit : acrossDaysLimit;
    const int listed = static_cast<int>(memories_.size());

    // Read again for the same filters, the list keeps the length the owner paged to: the
    // oldest listed memory is the anchor that finds it among the rows read.
    const bool sameFilters = listedFilters_ == filters;
    std::optional<std::string> anchor;
    bool earlier = false;
    int limit = base;
    if (sameFilters) {
        if (!memories_.empty()) anchor = memories_.back().id;
        earlier = earlierFrom_.has_value();
        limit = std::max(listed, base) + growthMargin + (earlier ? page : 0);
    }
    limit = std::min(limit, readCap);

    publish(isLoading_, true, &AppModel::isLoadingChanged);
    ++readingsInFlight_;

    const std::string query = filters.query.toStdString();
    const bool countsDays = !filters.query.isEmpty() || filters.app.has_value();
    const auto read = [store, query, day = filters.day, app = filters.app, limit] {
        Reading reading;
        try {
            reading.fetched = store->fetch(query, day, app, limit + 1, true);
        } catch (const std::exception&) {
            reading.listFailure = std::current_exception();
        }
        try {
            reading.stats = store->stats();
            if (reading.stats->count == 0) reading.picturesOnDisk = HistoryStore::picturesIn(store->images(), 1) > 0;
        } catch (const std::exception&) {
            reading.statsFailure = std::current_exception();
        }
        return reading;
    };
    const auto countDays = [store, query, app = filters.app] { return store->dayCounts(query, app); };

    bool listRead = false;
    try {
        Reading reading = co_await storeWorker_.run(read);
        if (reading.stats && generation == refreshGeneration_) {
            picturesOnDisk_ = reading.picturesOnDisk;
            publish(stats_, std::move(*reading.stats), &AppModel::statsChanged);
        }
        if (reading.listFailure) std::rethrow_exception(reading.listFailure);
        std::optional<DayCounts> dayCounts;
        // An overtaken reading would drop the counts: it does not ask for them.
        if (countsDays && generation == refreshGeneration_) dayCounts = co_await storeWorker_.run(countDays);

        if (generation == refreshGeneration_) {
            publish(dayMatches_, std::move(dayCounts), &AppModel::dayMatchesChanged);

            std::optional<std::size_t> anchorAt;
            if (anchor) {
                const auto found = std::find_if(reading.fetched->begin(), reading.fetched->end(),
                                                [&anchor](const Memory& memory) { return memory.id == *anchor; });
                if (found != reading.fetched->end()) anchorAt = static_cast<std::size_t>(found - reading.fetched->begin());
            }
            std::size_t keep = 0;
            if (anchorAt) {
                keep = std::max<std::size_t>(*anchorAt + 1 + (earlier ? page : 0), base);
            } else {
                keep = static_cast<std::size_t>(sameFilters ? std::max(listed, base) : base);
            }
            Memories& rows = *reading.fetched;
            const std::size_t fetched = rows.size();
            const std::size_t count = std::min({keep, static_cast<std::size_t>(listCap), fetched});
            rows.resize(count);
            setMemories(std::move(rows));
            listedFilters_ = filters;

            // Complete only when the probe row did not come back: an anchor found in it lists
            // it too, and older memories may still follow.
            Listing listing = Listing::complete;
            if (count < fetched || fetched > static_cast<std::size_t>(limit)) {
                listing = filters.day ? Listing::newestOfDay : Listing::newestAcrossDays;
            }
            publish(listing_, listing, &AppModel::listingChanged);

            if (earlier && anchorAt && *anchorAt + 1 < count) {
                // The newest memory of the page just added.
                setSelectedID(memories_[*anchorAt + 1].id);
            } else if (!selectedID_ || !positions_.contains(*selectedID_)) {
                setSelectedID(memories_.empty() ? std::nullopt : std::optional(memories_.front().id));
            }
            earlierFrom_.reset();
            listFailure_.reset();
            listRead = true;
            if (reading.statsFailure) std::rethrow_exception(reading.statsFailure);
        }
    } catch (const std::exception& error) {
        if (generation == refreshGeneration_) {
            const Failure failure{storeFailed(error), described(error)};
            if (!listRead) listFailed(filters, failure);
            earlierFrom_.reset();
        }
    }

    // Also when overtaken: a newer change may start no reading of its own (the window closed,
    // a search by meaning), and the last reading to end must not leave the list loading.
    --readingsInFlight_;
    if (generation == refreshGeneration_ || readingsInFlight_ == 0) {
        publish(isLoading_, false, &AppModel::isLoadingChanged);
    }
}

void AppModel::listFailed(const Filters& filters, Failure failure) {
    if (!filters.query.isEmpty() || listedFilters_ != filters) {
        setMemories({});
        listedFilters_ = filters;
        publish(listing_, Listing::complete, &AppModel::listingChanged);
        publish(dayMatches_, std::optional<DayCounts>(), &AppModel::dayMatchesChanged);
        setSelectedID(std::nullopt);
    }
    listFailure_ = std::move(failure);
    announceChange();
}

void AppModel::scheduleRefresh() {
    // Every change of the search text and filters comes here: a search by meaning still
    // under way answers the old ones.
    ++filterGeneration_;
    setListedByMeaning(false);
    earlierFrom_.reset();
    refreshTask_.cancel();
    // A reading already waiting for the store is dropped.
    ++refreshGeneration_;
    refreshTask_ = ModelTask::start([this](CancelToken token) { return refreshAfterPause(token); });
}

QCoro::Task<> AppModel::refreshAfterPause(CancelToken token) {
    const bool waited = co_await timers_.sleep(refreshPause, token);
    if (!waited || token.isCancelled()) co_return;
    co_await refresh();
}

QCoro::Task<> AppModel::showEarlier() {
    if (!canShowEarlier() || earlierFrom_ || memories_.empty()) co_return;
    earlierFrom_ = memories_.back().id;
    co_await refresh();
}

void AppModel::step(int by) {
    std::optional<std::int64_t> at;
    if (selectedID_) {
        const auto found = positions_.find(*selectedID_);
        if (found != positions_.end()) at = found->second;
    }
    const auto count = static_cast<std::int64_t>(memories_.size());
    const std::int64_t toward = -static_cast<std::int64_t>(by);
    if (at && *at + toward >= count && canShowEarlier()) {
        // Past the oldest listed memory: the refresh lists the next page and selects its newest.
        ModelTask::start([this](CancelToken) { return showEarlier(); });
        return;
    }
    const auto next = SelectionCursor::move(at, toward, count);
    if (next) setSelectedID(memories_[static_cast<std::size_t>(*next)].id);
}

void AppModel::shiftDay(int days) {
    const Calendar calendar;
    const double now = timers_.now();
    const double base = calendar.startOfDay(day_.value_or(now));
    const double target = calendar.startOfDay(calendar.addingDays(base, days));
    // The day filter never moves into the future.
    setDay(std::min(target, calendar.startOfDay(now)));
}

bool AppModel::followToday() {
    if (!dayFollowsToday_ || !day_) return false;
    const Calendar calendar;
    const double today = calendar.startOfDay(timers_.now());
    if (calendar.startOfDay(*day_) >= today) return false;
    setDay(today);
    return true;
}

void AppModel::followTimeZone() {
    readTimeZoneAgain();
    const Calendar calendar;
    const std::optional<double> before = day_;
    if (day_ && dayDate_) setDay(dayFollowsToday_ ? calendar.startOfDay(timers_.now()) : calendar.startOf(*dayDate_));
    // A question asked of the listed day moves with it; one asked of another keeps its date.
    if (askedDay_ && askedDay_ == before) {
        publish(askedDay_, day_, &AppModel::askedDayChanged);
    } else if (askedDay_ && askedDate_) {
        publish(askedDay_, std::optional(calendar.startOf(*askedDate_)), &AppModel::askedDayChanged);
    }
    if (timedStatus_ && status_ == timedStatus_->text) setStatusAt(timedStatus_->pattern, timedStatus_->at);
    // The totals count screenshots by local day: they are read again also when the listed
    // day stays where it was (a new one is read by setDay()).
    if (day_ == before) ModelTask::start([this](CancelToken) { return refresh(); });
    Q_EMIT timeZoneChanged();
    announceChange();
}

void AppModel::workspaceAppeared() {
    ++openWorkspaces_;
    ModelTask::start([this](CancelToken) { return refresh(); });
}

void AppModel::workspaceDisappeared() { openWorkspaces_ = std::max(0, openWorkspaces_ - 1); }

void AppModel::dismissSearchHint() {
    if (hasSeenSearchHint_) return;
    publish(hasSeenSearchHint_, true, &AppModel::hasSeenSearchHintChanged);
    writeSetting(QStringLiteral("hasSeenSearchHint"), true);
}

bool AppModel::showsWorkspace() const {
    if (openWorkspaces_ > 0) return true;
    // Another window the owner works in (not a tool window, popup or dialog) counts too.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWindow* window) { return window->isVisible() && window->type() == Qt::Window; });
}

std::optional<Memory> AppModel::selected() const {
    if (!selectedID_) return std::nullopt;
    const auto found = positions_.find(*selectedID_);
    if (found == positions_.end()) return std::nullopt;
    return memories_.at(static_cast<std::size_t>(found->second));
}

std::optional<std::filesystem::path> AppModel::imageURL() const {
    const auto memory = selected();
    // A name read from the database becomes a path only when it stays inside Images.
    if (!memory || !store_ || !HistoryStore::isPlainFileName(memory->filename)) return std::nullopt;
    return store_->images() / memory->filename;
}

bool AppModel::listAnswersFilters() const {
    if (listedByMeaning_) return true;
    return !isLoading_ && listedFilters_ == Filters{query_, day_, appFilter_};
}

QString AppModel::dateTitle() const {
    if (!day_) return tr("All history");
    const Calendar calendar;
    if (calendar.startOfDay(*day_) == calendar.startOfDay(timers_.now())) return tr("Today");
    return QString::fromStdString(formatSkeleton(*day_, "MMMMd"));
}

bool AppModel::canShowEarlier() const {
    return listing_ == Listing::newestAcrossDays && memories_.size() < static_cast<std::size_t>(listCap);
}

// Not over a history that cannot be read: there is no screenshot to search for.
bool AppModel::showsSearchHint() const {
    return !isDemo_ && !hasSeenSearchHint_ && stats_.count > 0 && !whyHistoryIsUnavailable_;
}

void AppModel::setQuery(const QString& query) {
    if (publish(query_, query, &AppModel::queryChanged)) scheduleRefresh();
    if (!query.isEmpty()) dismissSearchHint();
}

void AppModel::setDay(std::optional<double> day) {
    const Calendar calendar;
    dayFollowsToday_ = day && calendar.startOfDay(*day) == calendar.startOfDay(timers_.now());
    dayDate_ = day ? std::optional(calendar.date(*day)) : std::nullopt;
    if (publish(day_, day, &AppModel::dayChanged)) scheduleRefresh();
}

void AppModel::setAppFilter(const std::optional<std::string>& app) {
    if (publish(appFilter_, app, &AppModel::appFilterChanged)) scheduleRefresh();
}

void AppModel::setQuestion(const QString& question) {
    publish(question_, question, &AppModel::questionChanged);
    if (question.trimmed().isEmpty()) {
        askFailure_.reset();
        publish(evidence_, EvidenceList(), &AppModel::evidenceChanged);
        publish(askedQuestion_, QString(), &AppModel::askedQuestionChanged);
    }
}

void AppModel::setSelectedID(const std::optional<std::string>& id) { publish(selectedID_, id, &AppModel::selectedIDChanged); }

void AppModel::setListedByMeaning(bool listed) { publish(listedByMeaning_, listed, &AppModel::listedByMeaningChanged); }

void AppModel::setMemories(Memories memories) {
    // Derived first: observers of the list read them.
    chronological_.assign(memories.rbegin(), memories.rend());
    positions_.clear();
    positions_.reserve(memories.size());
    for (std::size_t i = 0; i < memories.size(); ++i) positions_.try_emplace(memories[i].id, static_cast<int>(i));
    showsSecondsInStrip_ = std::adjacent_find(chronological_.begin(), chronological_.end(),
                                              [](const Memory& earlier, const Memory& later) {
                                                  return later.timestamp - earlier.timestamp < minuteApart;
                                              }) != chronological_.end();
    publish(memories_, std::move(memories), &AppModel::memoriesChanged);
    regroup();
}

void AppModel::regroup() {
    if (lens_ == Lens::timeline && !memories_.empty()) {
        std::string key = std::to_string(memories_.size()) + "/" + memories_.front().id + "/" + memories_.back().id;
        // This list is grouped already, or being grouped.
        if (key == groupedFrom_) return;
        groupedFrom_ = std::move(key);
        groupTask_.cancel();
        auto list = std::make_shared<const Memories>(chronological_);
        groupTask_ = ModelTask::start([this, list](CancelToken token) { return groupSessions(list, token); });
        // Last: an observer may leave the lens at once, which must find this grouping to cancel.
        publish(isGrouping_, true, &AppModel::isGroupingChanged);
        return;
    }
    groupTask_.cancel();
    groupTask_ = {};
    publish(sessions_, Sessions(), &AppModel::sessionsChanged);
    publish(isGrouping_, false, &AppModel::isGroupingChanged);
    groupedFrom_.reset();
}

QCoro::Task<> AppModel::groupSessions(std::shared_ptr<const Memories> chronological, CancelToken token) {
    const auto job = [chronological] {
        return DaySessions::sessions(*chronological, sessionGap, sessionLongest, sessionKeywords);
    };
    std::optional<Sessions> sessions;
    try {
        sessions = co_await background_.run(job);
    } catch (const std::exception&) {
        // Without stretches of work the lens shows none; the next list groups again.
    }
    if (token.isCancelled()) co_return;
    if (sessions) publish(sessions_, std::move(*sessions), &AppModel::sessionsChanged);
    publish(isGrouping_, false, &AppModel::isGroupingChanged);
}

}  // namespace quillory
