#include "app/model/asker.h"

#include "core/ollama/shown_answer.h"
#include "core/retrieval/ask_context.h"

#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <exception>
#include <mutex>

namespace quillory {
namespace {

// Bytes of the answer shown in one turn of the event loop: a few milliseconds of work.
constexpr std::size_t biteSize = 8 * 1024;
// Bytes kept outside reasoning blocks past which an answer is cut even when little of it shows
// (a model that sends white space for ever): as many as the longest answer could take.
constexpr std::size_t longestKept = 4 * static_cast<std::size_t>(Asker::longestAnswer);

// Where a bite of `text` from `from` may end, at most `limit` bytes on: never inside a character.
std::size_t biteEnd(const std::string& text, std::size_t from, std::size_t limit) {
    std::size_t end = std::min(text.size(), from + limit);
    while (end > from && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end == from ? std::min(text.size(), from + limit) : end;
}

}  // namespace

// One answer being written. The background thread reads the stream into `arrived`; the GUI
// thread takes it from there a bite at a time. The GUI thread may cancel it at any moment,
// which ends the request and makes whatever is still delivered count for nothing.
class Asker::Writing {
public:
    explicit Writing(std::string model) : model(std::move(model)) {}

    // On the background thread: streams the answer into `arrived`, then notes its end (with the
    // error when it failed). `wake` asks the GUI thread to come and take what has arrived; it is
    // called only when the GUI thread is not already coming.
    void read(const Ollama& ollama, const std::string& prompt, const std::function<void()>& wake) {
        std::exception_ptr failure;
        try {
            Ollama::AnswerStream stream = ollama.answer(prompt, instructions(), model);
            {
                std::lock_guard lock(mutex_);
                if (cancelled_) return;
                stream_ = &stream;
            }
            try {
                while (auto piece = stream.next()) {
                    if (arrive(*piece)) wake();
                }
            } catch (const std::exception&) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            stream_ = nullptr;
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        if (end(std::move(failure))) wake();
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

    // What the GUI thread takes in one turn: the next bite of what has arrived, or, once all of
    // it was taken, the answer's end.
    struct Bite {
        std::string text;
        bool ended = false;
        std::exception_ptr failure;
        // More is waiting: the GUI thread must come back for it.
        bool more = false;
    };
    Bite take() {
        std::lock_guard lock(mutex_);
        Bite bite;
        if (taken_ < arrived_.size()) {
            const std::size_t end = biteEnd(arrived_, taken_, biteSize);
            bite.text = arrived_.substr(taken_, end - taken_);
            taken_ = end;
            if (taken_ == arrived_.size()) {
                arrived_.clear();
                taken_ = 0;
            } else if (taken_ > arrived_.size() / 2) {
                arrived_.erase(0, taken_);
                taken_ = 0;
            }
            bite.more = !arrived_.empty() || ended_;
        } else if (ended_) {
            bite.ended = true;
            bite.failure = failure_;
        }
        coming_ = bite.more;
        return bite;
    }

    const std::string model;
    // GUI thread only: what shows of the pieces taken so far, and where the published answer
    // stands in it.
    ShownAnswer shown;
    std::size_t publishedFrom = 0;
    std::size_t publishedTo = 0;

private:
    // True when the GUI thread must be woken to take it.
    bool arrive(const std::string& piece) {
        std::lock_guard lock(mutex_);
        if (cancelled_) return false;
        arrived_ += piece;
        return !std::exchange(coming_, true);
    }
    bool end(std::exception_ptr failure) {
        std::lock_guard lock(mutex_);
        ended_ = true;
        failure_ = std::move(failure);
        return !cancelled_ && !std::exchange(coming_, true);
    }

    std::mutex mutex_;
    bool cancelled_ = false;
    Ollama::AnswerStream* stream_ = nullptr;
    // What has arrived and is not yet taken: arrived_ from taken_ on.
    std::string arrived_;
    std::size_t taken_ = 0;
    bool ended_ = false;
    std::exception_ptr failure_;
    // The GUI thread has been asked to come and has not yet found everything taken.
    bool coming_ = false;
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
    auto writing = std::make_shared<Writing>(std::move(model));
    writing_ = writing;
    const auto wake = [this, owner = lifetime_.watch(), writing] {
        GuiThread::post(owner, [this, writing] { takeBite(writing); });
    };
    background_.post([writing, wake, ollama = Ollama(ollama_), prompt = std::move(prompt)] {
        writing->read(ollama, prompt, wake);
    });
}

void Asker::takeBite(const std::shared_ptr<Writing>& writing) {
    if (writing != writing_ || writing->isCancelled()) return;
    Writing::Bite bite = writing->take();
    if (!bite.text.empty()) show(*writing, bite.text);
    if (writing != writing_) return;  // cut short, or ended by a newer question meanwhile
    if (bite.ended) {
        finish(*writing, bite.failure);
    } else if (bite.more) {
        // Posted, not called: whatever the window has to do meanwhile comes first.
        GuiThread::post(lifetime_.watch(), [this, writing] { takeBite(writing); });
    }
}

// Shows a bite: the answer grows by what it adds, so that showing it costs its length. A
// reasoning model's thinking never shows, even while it streams. Past longestAnswer
// characters the answer is ended with a note.
void Asker::show(Writing& writing, std::string_view bite) {
    ShownAnswer& shown = writing.shown;
    shown.add(bite);
    const std::size_t shortest = shown.takeShortest();
    const std::size_t from = shown.shownFrom();
    const std::size_t to = shown.shownTo();
    const std::string_view kept = shown.kept();
    // Continued; else replaced (an opening tag completed, or the first visible character came
    // after white space).
    const bool continued = from == writing.publishedFrom && shortest >= writing.publishedTo && to >= writing.publishedTo;
    const QString added = continued ? QString::fromUtf8(kept.data() + writing.publishedTo,
                                                        static_cast<qsizetype>(to - writing.publishedTo))
                                    : QString::fromUtf8(shown.shown());
    writing.publishedFrom = from;
    writing.publishedTo = to;
    const qsizetype before = continued ? answer_.size() : 0;
    if (before + added.size() <= longestAnswer && kept.size() <= longestKept) {
        if (continued) extendAnswer(added);
        else setAnswer(added);
        return;
    }

    // Cut, never inside a character: back to the last grapheme boundary, found in a few
    // characters around the cut rather than in the whole answer.
    qsizetype keep = std::min(added.size(), longestAnswer - before);
    const qsizetype window = std::max<qsizetype>(0, keep - 32);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, added.constData() + window,
                                  std::min(added.size(), keep + 32) - window);
    graphemes.setPosition(keep - window);
    if (!graphemes.isAtBoundary()) keep = window + std::max<qsizetype>(0, graphemes.toPreviousBoundary());
    const QString note = QStringLiteral("\n\n") + tr("(Cut here: the answer ran past %1 characters.)")
                                                     .arg(QLocale().toString(static_cast<qint64>(longestAnswer)));
    writing.cancel();
    writing_.reset();
    if (continued) extendAnswer(added.left(keep) + note);
    else setAnswer(added.left(keep) + note);
    setWriting(false);
}

void Asker::finish(Writing& writing, const std::exception_ptr& failure) {
    writing_.reset();
    if (failure) setFailure(tr("The answer could not be written: ") + failureText(failure, writing.model));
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
    ++answerRevision_;
    Q_EMIT answerChanged();
    Q_EMIT changed();
}

void Asker::extendAnswer(const QString& more) {
    if (more.isEmpty()) return;
    answer_ += more;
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
