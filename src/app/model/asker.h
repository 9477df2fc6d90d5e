// The answer writer: one short answer at a time to a question, from the numbered evidence the
// model gathered, written by the chosen engine and citing the evidence as [1], [2] and so on.
//
// On Linux the engine is a model on the local Ollama server. The other platform's on-device
// model does not exist here: choosing it is kept as a setting but never calls anything, and
// its readiness says so.
//
// It lives on the GUI thread. The answer's stream is read on a background thread; the GUI
// thread takes what has come a bite at a time, so that however fast and long an answer comes
// it goes on serving the window between bites, and each bite costs its own length. A newer
// question or cancel() makes the older answer's later pieces, end and failure count for
// nothing. An answer that runs past longestAnswer characters (a model that loops) is ended
// there with a note that says so.
#pragma once

#include "app/model/gui_thread.h"
#include "app/model/worker.h"
#include "core/ollama/ollama.h"
#include "core/retrieval/evidence.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    // Stops the answer being written, so its request ends with the writer.
    ~Asker() override;

    // Characters of an answer shown at most.
    static constexpr qsizetype longestAnswer = 200'000;

    const QString& answer() const { return answer_; }
    // Raised each time the answer is replaced rather than continued: while it stays the same,
    // every answer() begins with the one before it.
    std::uint64_t answerRevision() const { return answerRevision_; }
    bool isWriting() const { return isWriting_; }
    const std::optional<QString>& failure() const { return failure_; }

    // Cancels the answer being written, clears answer and failure, and starts writing when the
    // engine is ready and there is evidence.
    void ask(QString question, std::vector<Evidence> evidence, Source source);
    // Cancels and forgets the writing task; isWriting becomes false.
    void cancel();

    static Readiness readiness(const Source& source);
    // The readiness of the other platform's on-device model, which Linux does not have.
    static Readiness appleReadiness();

    // The system instructions given to the engine with every question (never translated).
    static const std::string& instructions();

Q_SIGNALS:
    void answerChanged();
    void isWritingChanged();
    void failureChanged();
    // After any of the above.
    void changed();

private:
    class Writing;

    void write(std::string prompt, std::string model);
    // Shows the next bite of what has come, or the answer's end; asks to come back while more waits.
    void takeBite(const std::shared_ptr<Writing>& writing);
    void show(Writing& writing, std::string_view bite);
    void finish(Writing& writing, const std::exception_ptr& failure);
    QString failureText(const std::exception_ptr& failure, const std::string& model) const;
    void setAnswer(const QString& answer);
    void extendAnswer(const QString& more);
    void setWriting(bool writing);
    void setFailure(const std::optional<QString>& failure);

    Worker& background_;
    Ollama::Endpoint ollama_;
    QString answer_;
    std::uint64_t answerRevision_ = 0;
    bool isWriting_ = false;
    std::optional<QString> failure_;
    // The one answer being written; replaced by each new question.
    std::shared_ptr<Writing> writing_;
    Lifetime lifetime_;
};

}  // namespace quillory
