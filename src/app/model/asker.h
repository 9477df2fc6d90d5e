// The answer writer: one short answer at a time to a question, from the numbered evidence the
// model gathered, written by the chosen engine (a model on the local Ollama server).
#pragma once

#include "app/model/worker.h"
#include "core/ollama/ollama.h"
#include "core/retrieval/evidence.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace quillory {

class Asker : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString answer READ answer NOTIFY answerChanged)
    Q_PROPERTY(bool isWriting READ isWriting NOTIFY isWritingChanged)
    Q_PROPERTY(std::optional<QString> failure READ failure NOTIFY failureChanged)

public:
    // The engine that writes answers.
    class Source {
    public:
        enum class Engine { ollama, appleOnDevice, off };

        static Source ollama(QString model) { return Source(Engine::ollama, std::move(model)); }
        static Source appleOnDevice() { return Source(Engine::appleOnDevice, {}); }
        static Source off() { return Source(Engine::off, {}); }

        Engine engine() const { return engine_; }
        // The Ollama model's name; empty for the other engines.
        const QString& model() const { return model_; }
        bool operator==(const Source&) const = default;

    private:
        Source(Engine engine, QString model) : engine_(engine), model_(std::move(model)) {}
        Engine engine_;
        QString model_;
    };

    // Whether an engine can write now, or the sentence shown instead of an answer.
    struct Readiness {
        std::optional<QString> notReady;  // none: ready
        bool isReady() const { return !notReady; }
        bool operator==(const Readiness&) const = default;
    };

    // Requests run on `background`.
    Asker(Worker& background, Ollama::Endpoint ollama, QObject* parent = nullptr);
    ~Asker() override;

    const QString& answer() const { return answer_; }
    bool isWriting() const { return isWriting_; }
    const std::optional<QString>& failure() const { return failure_; }

    // Cancels the answer being written, clears answer and failure, and starts writing when the
    // engine is ready and there is evidence.
    void ask(QString question, std::vector<Evidence> evidence, Source source);
    // Cancels and forgets the writing task.
    void cancel();

    static Readiness readiness(const Source& source);
    // The readiness of the other platform's on-device model, which Linux does not have.
    static Readiness appleReadiness();

Q_SIGNALS:
    void answerChanged();
    void isWritingChanged();
    void failureChanged();
    // After any of the above.
    void changed();

private:
    Worker& background_;
    Ollama::Endpoint ollama_;
    QString answer_;
    bool isWriting_ = false;
    std::optional<QString> failure_;
};

}  // namespace quillory
