// The client of the local Ollama server: installed models, streamed chat answers and text
// embeddings, over plain HTTP on the IPv4 loopback address.
//
// Listing and embedding are best-effort: they give none instead of failing. Only an answer
// stream ends with an error. Every operation blocks its caller until the reply is read (the
// answer stream blocks only in next()); all of them may be called from any thread.
#pragma once

#include "core/store/vector.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class Ollama {
public:
    // One installed model.
    struct Model {
        std::string name;
        std::int64_t bytes = 0;

        const std::string& id() const { return name; }
        // The name, " · " and the size as a file size ("llama3:8b · 4.7 GB").
        std::string label() const;
        // Names compare under canonical equivalence.
        bool operator==(const Model& other) const;
    };

    // The server refused the request, or failed in the middle of an answer.
    class Failure : public std::runtime_error {
    public:
        explicit Failure(const std::string& message) : std::runtime_error(message) {}
        std::string message() const { return what(); }
    };

    // The server could not be reached, or the connection broke or fell silent.
    class TransportError : public std::runtime_error {
    public:
        enum class Kind {
            unreachable,  // nothing listens where the server should be
            notStarted,   // silent from the request on, past the time-out (a model still loading)
            cutShort,     // the reply ended in the middle of a line
            other,        // broken, or silent in the middle of the answer
        };
        explicit TransportError(const std::string& message, Kind kind = Kind::other)
            : std::runtime_error(message), kind_(kind) {}
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    // What embedding gave: a vector per text, or why there are none.
    struct Embedding {
        enum class Trouble {
            none,
            notAnswering,  // no reply: no server, or silent past the time-out, or cut off
            refused,       // a status other than 200
            unusable,      // a reply that holds no vector per text (not JSON, NaN, too few)
        };
        std::vector<Vector> vectors;
        Trouble trouble = Trouble::none;
        // A refusal's own words (the "error" text of its body), when it gave any.
        std::string serverSays;
    };

    // Where the server is and how long an answer may stay silent. Programs always use the
    // defaults; tests point the client at a fake server on another loopback port and
    // shorten the silence they wait through.
    struct Endpoint {
        std::uint16_t port = 11434;
        std::chrono::milliseconds answerIdleTimeout{std::chrono::seconds(120)};
    };

    // The pieces of one answer, in order, as the server sends them. A thread of its own
    // reads the reply into an unbounded queue, so a slow reader never stalls the transfer.
    // Dropping the stream, or cancel(), stops the transfer at once.
    class AnswerStream {
    public:
        AnswerStream(AnswerStream&&) noexcept;
        AnswerStream& operator=(AnswerStream&&) noexcept;
        ~AnswerStream();

        // Waits for the next piece. None once the answer is complete or the stream was
        // cancelled. Throws Failure or TransportError when the answer ends with one; after
        // its end the stream gives none.
        std::optional<std::string> next();
        // Stops the transfer without waiting for it; queued pieces are dropped.
        void cancel();

        struct State;

    private:
        friend class Ollama;
        explicit AnswerStream(std::shared_ptr<State> state);
        std::shared_ptr<State> state_;
    };

    // Talks to 127.0.0.1:11434.
    Ollama() = default;
    explicit Ollama(Endpoint endpoint) : endpoint_(endpoint) {}

    // "http://127.0.0.1:11434/"; request paths are appended to it.
    std::string host() const;

    // The installed models, smallest first, equal sizes by name; none when the server
    // cannot be reached within 3 seconds or answers anything but a model list.
    std::optional<std::vector<Model>> models() const;

    // Starts a streamed chat answer to `prompt` under the system `instructions`.
    AnswerStream answer(const std::string& prompt, const std::string& instructions,
                        const std::string& model) const;

    // One unit vector per text, in order; none when the server cannot be reached within
    // `timeout` seconds, refuses, or answers a different number of vectors. No texts send
    // no request.
    std::optional<std::vector<Vector>> embed(const std::vector<std::string>& texts,
                                             const std::string& model, double timeout) const;
    // The same request, saying why it gave no vectors.
    Embedding embedding(const std::vector<std::string>& texts, const std::string& model, double timeout) const;

    // The text without its "<think>" ... "</think>" blocks, trimmed. Text after an
    // unclosed opening tag (a block still streaming) is left out, and nothing is trimmed.
    static std::string withoutThinking(std::string_view text);

private:
    Endpoint endpoint_;
};

}  // namespace quillory

template <>
struct std::hash<quillory::Ollama::Model> {
    std::size_t operator()(const quillory::Ollama::Model& model) const noexcept;
};
