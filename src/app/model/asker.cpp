#include "app/model/asker.h"

namespace quillory {

Asker::Asker(Worker& background, Ollama::Endpoint ollama, QObject* parent)
    : QObject(parent), background_(background), ollama_(ollama) {}

Asker::~Asker() = default;

void Asker::ask(QString, std::vector<Evidence>, Source) {}

void Asker::cancel() {}

Asker::Readiness Asker::readiness(const Source& source) {
    switch (source.engine()) {
    case Source::Engine::appleOnDevice: return appleReadiness();
    case Source::Engine::off:
        return {tr("Quillory is set not to write answers. Choose a model in Settings ▸ Intelligence.")};
    case Source::Engine::ollama:
        if (source.model().isEmpty()) return {tr("No Ollama model is chosen. Pick one in Settings ▸ Intelligence.")};
        return {};
    }
    return {};
}

Asker::Readiness Asker::appleReadiness() {
    return {tr("On-device answers are not available on Linux. Choose Ollama in Settings ▸ Intelligence to have answers written.")};
}

}  // namespace quillory
