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

void AppModel::syncMeaning(bool) {}

QCoro::Task<std::vector<Memory>> AppModel::resolve(std::vector<std::string>, std::shared_ptr<HistoryStore>) {
    co_return std::vector<Memory>{};
}

}  // namespace quillory
