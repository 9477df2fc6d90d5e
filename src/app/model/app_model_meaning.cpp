// Asking and search by meaning: evidence for a question, the list nearest in meaning to the
// search text, keeping the meaning indexer in step with its settings, and the answer engine.
#include "app/model/app_model.h"

namespace quillory {

QCoro::Task<> AppModel::ask() { co_return; }

QCoro::Task<> AppModel::searchByMeaning() { co_return; }

void AppModel::reveal(const Memory&) {}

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

QCoro::Task<std::vector<Memory>> AppModel::resolve(std::vector<std::string>, std::shared_ptr<HistoryStore>) {
    co_return std::vector<Memory>{};
}

}  // namespace quillory
