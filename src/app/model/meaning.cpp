#include "app/model/meaning.h"

namespace quillory {

Meaning::Meaning(Worker& store, Worker& background, Ollama::Endpoint ollama, QObject* parent)
    : QObject(parent), store_(store), background_(background), ollama_(ollama) {}

Meaning::~Meaning() = default;

void Meaning::start(std::shared_ptr<HistoryStore>, QString) {}

void Meaning::stop() {}

QCoro::Task<> Meaning::unload() { co_return; }

QCoro::Task<> Meaning::read(Memory, std::shared_ptr<HistoryStore>, QString) { co_return; }

QCoro::Task<> Meaning::forget(std::set<std::string>) { co_return; }

QCoro::Task<bool> Meaning::isIndexEmpty() { co_return true; }

QCoro::Task<std::vector<std::string>> Meaning::nearest(Vector, int, float) { co_return std::vector<std::string>{}; }

}  // namespace quillory
