/*
 * Builds the sample-history model for the Ask lens tests and drives it. The recogniser hands back
 * the template windows' lines in turn; AskDemo brings the workspace up when built and down when
 * destroyed, settling after each step, and asks questions through a model task while waiting on
 * the ask count. streamAnswer writes one reply as newline-separated JSON objects, closed by a done
 * object.
 */
#include "ask_fixture.h"

#include "app/model/demo_library.h"
#include "support/event_loop.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace quillory::testing {

std::string SampleLinesRecognizer::recognize(const ImageView&) {
    std::lock_guard lock(mutex_);
    const auto& windows = DemoLibrary::templates();
    // calls_ wraps by modulo, so once every template window has been returned the next call starts
    // over at the first; the lock keeps concurrent recognitions from reading and bumping the same
    // count.
    return windows[calls_++ % windows.size()].lines.join(QLatin1Char('\n')).toStdString();
}

AskDemo::AskDemo(std::optional<std::uint16_t> ollamaPort) {
    if (ollamaPort) fixture.ollama = Ollama::Endpoint{*ollamaPort, std::chrono::seconds(10)};
    ModelServices services = fixture.services({QStringLiteral("--demo")});
    services.recognizer = std::make_shared<SampleLinesRecognizer>();
    model_ = std::make_unique<AppModel>(services);
    // The model settles before the workspace appears and again after; the destructor mirrors this
    // with workspaceDisappeared followed by a settle.
    settle();
    model_->workspaceAppeared();
    settle();
    if (ollamaPort) model_->setOllamaModel(QStringLiteral("llama3"));
}

AskDemo::~AskDemo() {
    model_->workspaceDisappeared();
    settle();
}

void AskDemo::ask(const QString& question) {
    // The count is read before the question is set, so the wait below ends only when this ask is
    // counted, not an earlier one.
    const std::int64_t before = model_->askCount();
    model_->setQuestion(question);
    ModelTask::start([model = model_.get()](CancelToken) { return model->ask(); });
    EXPECT_TRUE(spinUntil([&] { return model_->askCount() > before; }));
}

bool AskDemo::waitForAnswer() {
    return spinUntil([&] { return !model_->asker().isWriting(); });
}

void streamAnswer(Exchange& exchange, const std::vector<std::string>& pieces) {
    exchange.begin();
    for (const std::string& piece : pieces) {
        const nlohmann::json line{{"message", {{"role", "assistant"}, {"content", piece}}}, {"done", false}};
        exchange.send(line.dump() + "\n");
    }
    exchange.send("{\"done\":true}\n");
}

}  // namespace quillory::testing
