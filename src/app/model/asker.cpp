#include "app/model/asker.h"

#include "core/retrieval/ask_context.h"

#include <exception>
#include <mutex>

namespace quillory {

// One answer being written. The background thread reads the stream; the GUI thread may
// cancel it at any moment, which ends the request and makes whatever is still delivered
// count for nothing.
class Asker::Writing {
public:
    explicit Writing(std::string model) : model(std::move(model)) {}

    using Deliver = std::function<void(std::optional<std::string> piece, std::exception_ptr failure)>;

    // On the background thread: streams the answer, delivering each piece, then the end
    // (with the error when it failed).
    void read(const Ollama& ollama, const std::string& prompt, const std::string& model, const Deliver& deliver) {
        std::exception_ptr failure;
        try {
            Ollama::AnswerStream stream = ollama.answer(prompt, instructions(), model);
            {
                std::lock_guard lock(mutex_);
                if (cancelled_) return;
                stream_ = &stream;
            }
            try {
                while (auto piece = stream.next()) deliver(std::move(piece), nullptr);
            } catch (const std::exception&) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            stream_ = nullptr;
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        deliver(std::nullopt, std::move(failure));
    }

    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        if (stream_) stream_->cancel();
    }

    bool isCancelled() {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

    const std::string model;
    // The pieces so far; GUI thread only.
    std::string text;

private:
    std::mutex mutex_;
    bool cancelled_ = false;
    Ollama::AnswerStream* stream_ = nullptr;
};

Asker::Asker(Worker& background, Ollama::Endpoint ollama, QObject* parent)
    : QObject(parent), background_(background), ollama_(ollama) {}

Asker::~Asker() {
    if (writing_) writing_->cancel();
}

const std::string& Asker::instructions() {
    static const std::string text =
        "You answer questions about screenshots of the user's own screen, using only the entries you are given.\n"
        "\n"
        "Answer in one to three sentences, plainly, with no preamble. Cite the entries you used as [1], [2] and so on.\n"
        "If the entries do not contain the answer, say so in one sentence and do not guess. The text was read off\n"
        "screens by character recognition, so it may be broken or missing words; do not remark on that.";
    return text;
}

void Asker::ask(QString question, std::vector<Evidence> evidence, Source source) {
    cancel();
    setAnswer({});
    setFailure(std::nullopt);
    if (!readiness(source).isReady() || evidence.empty()) return;
    // Ollama is the only engine that writes here; readiness stops the others.
    if (source.engine() != Source::Engine::ollama) return;
    std::string prompt = AskContext::prompt(question.toStdString(), evidence);
    setWriting(true);
    write(std::move(prompt), source.model().toStdString());
}

void Asker::write(std::string prompt, std::string model) {
    auto writing = std::make_shared<Writing>(model);
    writing_ = writing;
    const Writing::Deliver deliver = [this, owner = lifetime_.watch(), writing](std::optional<std::string> piece,
                                                                               std::exception_ptr failure) {
        GuiThread::post(owner, [this, writing, piece = std::move(piece), failure = std::move(failure)] {
            take(writing, piece, failure);
        });
    };
    background_.post([writing, deliver, ollama = Ollama(ollama_), prompt = std::move(prompt), model = std::move(model)] {
        writing->read(ollama, prompt, model, deliver);
    });
}

// A piece, or the end of the stream (with its failure), on the GUI thread. A reasoning
// model's thinking never shows, even while it streams.
void Asker::take(const std::shared_ptr<Writing>& writing, std::optional<std::string> piece, std::exception_ptr failure) {
    if (writing != writing_ || writing->isCancelled()) return;
    if (piece) {
        writing->text += *piece;
        setAnswer(QString::fromStdString(Ollama::withoutThinking(writing->text)));
        return;
    }
    writing_.reset();
    if (failure) setFailure(tr("The answer could not be written: ") + failureText(failure, writing->model));
    setWriting(false);
}

// What the owner reads of a failed answer: the server's own words, or what went wrong in
// plain words with what to do about it.
QString Asker::failureText(const std::exception_ptr& failure, const std::string& model) const {
    try {
        std::rethrow_exception(failure);
    } catch (const Ollama::TransportError& error) {
        using Kind = Ollama::TransportError::Kind;
        switch (error.kind()) {
        case Kind::unreachable:
            return tr("Ollama is not answering on 127.0.0.1:%1. Start it, then ask again.").arg(ollama_.port);
        case Kind::notStarted:
            return tr("%1 did not start answering in time. It may still be loading: asking again once it has loaded "
                      "may work.")
                .arg(QString::fromStdString(model));
        case Kind::cutShort: return tr("Ollama's answer stopped before its end.");
        case Kind::other: break;
        }
        return QString::fromStdString(error.what());
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
}

void Asker::cancel() {
    if (writing_) {
        writing_->cancel();
        writing_.reset();
    }
    setWriting(false);
}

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
    return {tr("On-device answers are not available on Linux. Ollama can write them instead: choose it in Settings ▸ Intelligence.")};
}

void Asker::setAnswer(const QString& answer) {
    if (answer_ == answer) return;
    answer_ = answer;
    Q_EMIT answerChanged();
    Q_EMIT changed();
}

void Asker::setWriting(bool writing) {
    if (isWriting_ == writing) return;
    isWriting_ = writing;
    Q_EMIT isWritingChanged();
    Q_EMIT changed();
}

void Asker::setFailure(const std::optional<QString>& failure) {
    if (failure_ == failure) return;
    failure_ = failure;
    Q_EMIT failureChanged();
    Q_EMIT changed();
}

}  // namespace quillory
