// Asking and search by meaning: evidence for a question, the list nearest in meaning to the
// search text, keeping the meaning indexer in step with its settings, and the answer engine.
#include "app/model/app_model.h"
#include "app/model/error_text.h"

#include "app/model/snapshot.h"
#include "core/retrieval/ask_context.h"
#include "core/retrieval/candidates.h"
#include "core/text/unicode.h"
#include "core/time/local_calendar.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <set>
#include <unordered_set>

namespace quillory {

namespace {

// Keyword candidates and meaning neighbours of a question, and the evidence chosen from them.
constexpr int keywordCandidates = 60;
constexpr int questionNeighbours = 30;
constexpr int evidenceItems = 10;
constexpr int evidencePerItem = 420;
constexpr int evidenceBudget = 5000;
// Neighbours of a search by meaning, how far below the best they may lie, and how many of one
// screen are listed.
constexpr int listedNeighbours = 60;
constexpr float listedMargin = 0.08f;
constexpr int perScreen = 2;
// How long Ollama may take to embed one question.
constexpr double questionTimeout = 15;

std::unordered_set<std::string> idsOf(const std::vector<Memory>& memories) {
    std::unordered_set<std::string> ids;
    for (const auto& memory : memories) ids.insert(memory.id);
    return ids;
}

}  // namespace

QCoro::Task<> AppModel::ask() {
    const std::string question = text::trimmed(question_.toStdString());
    if (question.empty()) co_return;
    // The filters in force when the question was asked, whatever the owner does meanwhile.
    const std::optional<double> day = day_;
    const std::optional<std::string> app = appFilter_;
    const std::shared_ptr<HistoryStore> store = co_await openedStore();
    if (!store) co_return;
    const std::int64_t generation = ++askGeneration_;
    publish(isSearchingForAnswer_, true, &AppModel::isSearchingForAnswerChanged);

    EvidenceList evidence;
    std::exception_ptr failure;
    try {
        const auto keywords = [store, question, day, app] {
            return store->candidates(question, day, app, keywordCandidates);
        };
        const Memories candidates = co_await storeWorker_.run(keywords);

        Memories byMeaning;
        if (meaningIsReady()) {
            const std::optional<std::vector<std::string>> found =
                co_await neighbours(question, embeddingModel_, questionNeighbours, std::numeric_limits<float>::infinity());
            const std::unordered_set<std::string> keywordIDs = idsOf(candidates);
            std::vector<std::string> ids;
            for (const auto& id : found.value_or(std::vector<std::string>{})) {
                if (!keywordIDs.contains(id)) ids.push_back(id);
            }
            if (!ids.empty()) {
                Memories resolved = co_await resolve(std::move(ids), store);
                const Calendar calendar;
                for (auto& memory : resolved) {
                    if (memory.isWithin(day, app, calendar)) byMeaning.push_back(std::move(memory));
                }
            }
        }

        const auto choose = [from = interleaved(candidates, byMeaning), question, foundByMeaning = idsOf(byMeaning)] {
            return AskContext::evidence(from, question, evidenceItems, evidencePerItem, evidenceBudget, foundByMeaning);
        };
        evidence = co_await background_.run(choose);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // A newer question has been asked meanwhile: its evidence is the one the answer writer
    // gets, and it clears the searching state when it ends.
    if (generation != askGeneration_) co_return;

    // Damage is told as damage of the history, at once. Kept before the question is
    // published, so that the Ask view never says that nothing mentions a question that could
    // not be searched.
    askFailure_.reset();
    if (failure) askFailure_ = toldFailure(failure, tr("The question could not be searched: "));
    publish(evidence_, std::move(evidence), &AppModel::evidenceChanged);
    publish(askedQuestion_, QString::fromStdString(question), &AppModel::askedQuestionChanged);
    askedDate_ = day ? std::optional(Calendar().date(*day)) : std::nullopt;
    publish(askedDay_, day, &AppModel::askedDayChanged);
    publish(askedApp_, app, &AppModel::askedAppChanged);
    // Raised after a failure too: the Ask view runs the answer writer, which writes nothing
    // without evidence.
    publish(askCount_, askCount_ + 1, &AppModel::askCountChanged);
    publish(isSearchingForAnswer_, false, &AppModel::isSearchingForAnswerChanged);
}

QCoro::Task<> AppModel::searchByMeaning() {
    const std::shared_ptr<HistoryStore> store = co_await openedStore();
    if (!store) co_return;
    const std::string query = text::trimmed(query_.toStdString());
    if (query.empty() || !meaningIsReady()) co_return;

    publish(isSearchingByMeaning_, true, &AppModel::isSearchingByMeaningChanged);
    // A list refresh still under way would replace the list this search is about to show.
    ++refreshGeneration_;
    // The owner goes on typing and filtering while Ollama embeds (seconds on a cold server):
    // after each wait the result is dropped when the text or a filter changed, or a newer
    // search started. Only the newest search ends the searching state.
    const std::int64_t search = ++meaningSearchGeneration_;
    const std::int64_t filters = filterGeneration_;
    const auto overtaken = [this, search, filters, &query] {
        return search != meaningSearchGeneration_ || filters != filterGeneration_ ||
               text::trimmed(query_.toStdString()) != query;
    };
    const auto drop = [this, search] {
        if (search == meaningSearchGeneration_) publish(isSearchingByMeaning_, false, &AppModel::isSearchingByMeaningChanged);
    };
    const QString model = embeddingModel_;
    const std::optional<std::vector<std::string>> ids =
        co_await neighbours(query, model, listedNeighbours, listedMargin);
    if (overtaken()) {
        drop();
        co_return;
    }
    Snapshot::note(QStringLiteral("meaning: model %1, %2 read, ready %3, %4")
                       .arg(model)
                       .arg(meaning_->embedded())
                       .arg(meaningIsReady() ? QStringLiteral("true") : QStringLiteral("false"))
                       .arg(ids ? QStringLiteral("%1 close").arg(ids->size()) : QStringLiteral("could not ask")),
                   services_.arguments);

    if (!ids) {
        setErrorMessage(tr("The question could not be read by %1. Is Ollama still running?").arg(model));
        publish(isSearchingByMeaning_, false, &AppModel::isSearchingByMeaningChanged);
        co_return;
    }

    Memories listed;
    if (!ids->empty()) {
        std::optional<QString> failure;
        try {
            listed = co_await resolve(*ids, store);
        } catch (const std::exception& error) {
            failure = tr("The search could not be run: ") + described(error);
        }
        if (overtaken()) {
            drop();
            co_return;
        }
        if (failure) {
            setErrorMessage(failure);
            publish(isSearchingByMeaning_, false, &AppModel::isSearchingByMeaningChanged);
            co_return;
        }
        // The filters as they are now, after the wait.
        const Calendar calendar;
        std::erase_if(listed, [&](const Memory& memory) { return !memory.isWithin(day_, appFilter_, calendar); });
        // The input is most similar first, so each screen keeps its two most similar.
        listed = Distinct::screens(listed, perScreen);
        std::stable_sort(listed.begin(), listed.end(),
                         [](const Memory& a, const Memory& b) { return a.timestamp > b.timestamp; });
    }

    // Refreshes started while this search waited read the list of words it replaces.
    ++refreshGeneration_;
    // Nothing close is a whole list too: no selection left from the list it replaces, and
    // nothing earlier to show.
    const std::optional<std::string> first =
        listed.empty() ? std::nullopt : std::optional<std::string>(listed.front().id);
    listFailure_.reset();
    setMemories(std::move(listed));
    publish(listing_, Listing::complete, &AppModel::listingChanged);
    setListedByMeaning(true);
    setSelectedID(first);
    publish(isSearchingByMeaning_, false, &AppModel::isSearchingByMeaningChanged);
}

QCoro::Task<std::optional<std::vector<std::string>>> AppModel::neighbours(std::string text, QString model, int limit,
                                                                          float margin) {
    if (model.isEmpty()) co_return std::nullopt;
    const bool empty = co_await meaning_->isIndexEmpty();
    if (empty) co_return std::nullopt;
    const auto embed = [ollama = Ollama(services_.ollama), text, name = model.toStdString()] {
        return ollama.embed({text}, name, questionTimeout);
    };
    const std::optional<std::vector<Vector>> vectors = co_await background_.run(embed);
    if (!vectors || vectors->empty()) co_return std::nullopt;
    std::vector<std::string> ids = co_await meaning_->nearest(vectors->front(), limit, margin);
    co_return ids;
}

void AppModel::reveal(const Memory& memory) {
    if (!positions_.contains(memory.id)) {
        const double memoryDay = Calendar().startOfDay(memory.timestamp);
        const bool filtersChange = !query_.isEmpty() || appFilter_ || day_ != memoryDay;
        setQuery(QString());
        setAppFilter(std::nullopt);
        setDay(memoryDay);
        // The list did not show it under these very filters (it was listed by meaning, or
        // read before the memory was saved): only a new reading can.
        if (!filtersChange) scheduleRefresh();
    }
    setSelectedID(memory.id);
    setLens(Lens::moments);
}

Asker::Source AppModel::answerSource() const {
    if (answerEngine_ == QLatin1String("ollama")) return Asker::Source::ollama(ollamaModel_);
    if (answerEngine_ == QLatin1String("off")) return Asker::Source::off();
    return Asker::Source::appleOnDevice();
}

bool AppModel::meaningIsReady() const {
    return searchesByMeaning_ && !embeddingModel_.isEmpty() && meaning_->embedded() > 0;
}

void AppModel::syncMeaning(bool reset) {
    if (libraryState_ == LibraryState::unavailable) return;
    const bool wanted = searchesByMeaning_ && !embeddingModel_.isEmpty();
    // Runs on by itself; the generation keeps an older call from acting after a newer one.
    applyMeaningSettings(reset, wanted, embeddingModel_, ++meaningSyncGeneration_);
}

QCoro::Task<> AppModel::applyMeaningSettings(bool reset, bool wanted, QString model, std::int64_t generation) {
    const std::shared_ptr<HistoryStore> store = co_await openedStore();
    if (!store || generation != meaningSyncGeneration_) co_return;
    if (reset) {
        co_await meaning_->unload();
        // Settings changed twice in one turn: the newer call has started or stopped the
        // indexer already, and stopping it now would leave it empty for good.
        if (generation != meaningSyncGeneration_) co_return;
    }
    if (wanted) {
        meaning_->start(store, model);
    } else {
        meaning_->stop();
    }
}

// Screenshots deleted since they were indexed are not answered, and leave the index.
QCoro::Task<std::vector<Memory>> AppModel::resolve(std::vector<std::string> ids, std::shared_ptr<HistoryStore> store) {
    const auto read = [store, ids] { return store->memories(ids); };
    std::vector<Memory> memories = co_await storeWorker_.run(read);
    std::set<std::string> gone(ids.begin(), ids.end());
    for (const auto& memory : memories) gone.erase(memory.id);
    if (!gone.empty()) co_await meaning_->forget(std::move(gone));
    co_return memories;
}

}  // namespace quillory
