// The sample history for the Ask lens. Each sample window's recognised text is its own lines
// (as the real recogniser reads them), so that a question finds several different screens;
// with a port, answers are written by a fake model server listening there.
#pragma once

#include "app/model/app_model.h"
#include "app/model/model_task.h"
#include "core/imaging/text_recognizer.h"
#include "ollama/fake_server.h"
#include "support/app/model_fixture.h"
#include "support/gate.h"
#include "support/view_harness.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quillory::testing {

// The lines of the sample windows, one window per call, in the order the sample history
// first draws them.
class SampleLinesRecognizer final : public TextRecognizer {
public:
    std::string recognize(const ImageView& image) override;

private:
    std::mutex mutex_;
    std::size_t calls_ = 0;
};

class AskDemo {
public:
    explicit AskDemo(std::optional<std::uint16_t> ollamaPort = std::nullopt);
    ~AskDemo();
    AskDemo(const AskDemo&) = delete;
    AskDemo& operator=(const AskDemo&) = delete;

    AppModel& model() { return *model_; }
    void settle() { fixture.settle(*model_); }

    // Asks the question as the top bar does and runs until its evidence is published; the
    // answer may still be under way.
    void ask(const QString& question);
    // Runs until the writer has ended; false when it did not.
    bool waitForAnswer();

    ModelFixture fixture;

private:
    std::unique_ptr<AppModel> model_;
};

// A chunked reply of the model server that streams `pieces` as one answer.
void streamAnswer(Exchange& exchange, const std::vector<std::string>& pieces);

}  // namespace quillory::testing
