#include "core/ollama/http.h"
#include "core/ollama/ollama.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace quillory {

struct Ollama::AnswerStream::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> pieces;
    bool ended = false;
    bool cancelled = false;
    std::exception_ptr error;
    // The producer's transfer while it runs, so that cancel() can wake it at once.
    CURLM* multi = nullptr;
    std::thread producer;

    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
    void push(std::string piece) {
        std::lock_guard lock(mutex);
        if (cancelled) return;
        pieces.push_back(std::move(piece));
        changed.notify_all();
    }
    void end(std::exception_ptr failure) {
        std::lock_guard lock(mutex);
        ended = true;
        error = std::move(failure);
        changed.notify_all();
    }
};

namespace {

using State = Ollama::AnswerStream::State;
using nlohmann::json;

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

using Clock = std::chrono::steady_clock;

// A refusal's body is read for the server's own words, but only so far and so long.
constexpr std::size_t errorBodyLimit = 64 * 1024;
constexpr auto errorBodyWait = std::chrono::seconds(2);
// Reads the reply body line by line as it arrives. Any line may end the answer: `stopped`
// then tells the transfer's write error apart from a broken connection. A reply of another
// status than 200 is a refusal: its body is kept, up to a limit, for the server's words.
class Reader {
public:
    Reader(State& state, CURL* easy, std::string model)
        : state_(state), easy_(easy), model_(std::move(model)) {}

    bool stopped() const { return stopped_; }
    std::exception_ptr failure() const { return failure_; }
    // What a callback threw, kept there because it must not unwind through libcurl.
    std::exception_ptr thrown() const { return thrown_; }
    // Whether any byte of the body has come.
    bool bodyStarted() const { return bodyStarted_; }
    // The body ended in the middle of a line.
    bool cutShort() const { return cutShort_; }
    // When the reply turned out to be a refusal.
    std::optional<Clock::time_point> refusedAt() const { return refusedAt_; }

    // The refusal in the server's own words, or, without any (or for a model it does not
    // have), asking whether the model is still installed.
    std::exception_ptr refusal() const {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        const std::optional<std::string> words = status == 404 ? std::nullopt : ollama_http::serverWords(errorBody_);
        return std::make_exception_ptr(
            Ollama::Failure(words ? *words : "Ollama refused the request. Is " + model_ + " still installed?"));
    }

    static std::size_t write(char* data, std::size_t size, std::size_t count, void* user) {
        return guarded(user, [&](Reader& reader) { return reader.take(std::string_view(data, size * count)); })
                   ? size * count
                   : 0;
    }

    // At the blank line that ends each header block: a final status decides at once, so a
    // refusal is not taken for a broken or silent connection whatever its body does.
    static std::size_t header(char* data, std::size_t size, std::size_t count, void* user) {
        const std::string_view line(data, size * count);
        return guarded(user, [&](Reader& reader) {
                   if (line != "\r\n" && line != "\n") return true;
                   long status = 0;
                   curl_easy_getinfo(reader.easy_, CURLINFO_RESPONSE_CODE, &status);
                   if (status >= 100 && status < 200) return true;  // an interim reply; the real one follows
                   reader.checkStatus();
                   return true;
               })
                   ? size * count
                   : 0;
    }

    // After the body ended normally: the status of an empty reply, then its last line. A last
    // line that is no JSON at all is the half of one: the reply was cut.
    void finish() {
        if (stopped_) return;
        checkStatus();
        if (refusedAt_) return;
        std::string_view rest = buffer_;
        if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
        if (rest.find_first_not_of(" \t") == std::string_view::npos) return;
        if (!json::accept(rest)) {
            cutShort_ = true;
            return;
        }
        line(rest);
    }

private:
    // Runs a callback's work; false (abort the transfer) when it says so or throws.
    template <typename Work>
    static bool guarded(void* user, Work work) noexcept {
        auto& reader = *static_cast<Reader*>(user);
        try {
            return work(reader);
        } catch (...) {
            reader.thrown_ = std::current_exception();
            reader.stopped_ = true;
            return false;
        }
    }

    bool take(std::string_view data) {
        if (stopped_) return false;
        checkStatus();
        if (!data.empty()) bodyStarted_ = true;
        if (refusedAt_) {
            errorBody_.append(data.substr(0, errorBodyLimit - errorBody_.size()));
            return errorBody_.size() < errorBodyLimit;
        }
        buffer_.append(data);
        std::size_t from = 0;
        for (auto newline = buffer_.find('\n'); newline != std::string::npos;
             newline = buffer_.find('\n', from)) {
            const bool goOn = line(std::string_view(buffer_).substr(from, newline - from));
            from = newline + 1;
            if (!goOn) return false;
        }
        buffer_.erase(0, from);
        return true;
    }

    void checkStatus() {
        if (statusChecked_) return;
        statusChecked_ = true;
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) refusedAt_ = Clock::now();
    }

    // False when the answer ends with this line.
    bool line(std::string_view text) {
        if (state_.isCancelled()) {
            stopped_ = true;
            return false;
        }
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        const json reply = json::parse(text, nullptr, false);
        if (!reply.is_object()) return true;
        // A server that fails mid-answer (out of memory, say) still says so with status 200.
        if (const auto error = reply.find("error"); error != reply.end() && error->is_string()) {
            failure_ = std::make_exception_ptr(Ollama::Failure(error->get<std::string>()));
            stopped_ = true;
            return false;
        }
        std::string content;
        if (const auto message = reply.find("message"); message != reply.end() && !message->is_null()) {
            if (!message->is_object()) return true;
            if (const auto c = message->find("content"); c != message->end() && !c->is_null()) {
                if (!c->is_string()) return true;
                content = c->get<std::string>();
            }
        }
        bool done = false;
        if (const auto d = reply.find("done"); d != reply.end() && !d->is_null()) {
            if (!d->is_boolean()) return true;
            done = d->get<bool>();
        }
        if (!content.empty()) state_.push(std::move(content));
        if (done) stopped_ = true;
        return !done;
    }

    State& state_;
    CURL* easy_;
    std::string model_;
    std::string buffer_;
    std::string errorBody_;
    bool statusChecked_ = false;
    bool stopped_ = false;
    bool bodyStarted_ = false;
    bool cutShort_ = false;
    std::optional<Clock::time_point> refusedAt_;
    std::exception_ptr failure_;
    std::exception_ptr thrown_;
};

// All bytes moved so far, headers included: any of them shows the server is still there.
curl_off_t transferred(CURL* easy) {
    curl_off_t down = 0, up = 0;
    long headers = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
    return down + up + headers;
}

// Runs the transfer on the multi interface so that cancel() can interrupt a silent wait
// through curl_multi_wakeup instead of waiting for the next progress call.
std::exception_ptr transfer(State& state, const std::string& url, const std::string& body,
                            const std::string& model, std::chrono::milliseconds idle) {
    const auto easy = ollama_http::request(url);
    const auto headers = ollama_http::postJson(easy.get(), body);
    Reader reader(state, easy.get(), model);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Reader::write);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &reader);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, &Reader::header);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &reader);

    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) throw std::runtime_error("could not start an HTTP request");
    curl_multi_add_handle(multi.get(), easy.get());
    {
        std::lock_guard lock(state.mutex);
        if (state.cancelled) {
            curl_multi_remove_handle(multi.get(), easy.get());
            return nullptr;
        }
        state.multi = multi.get();
    }
    // Silence, not length, ends an answer: one that keeps streaming is never cut. The
    // watch is our own because curl's low-speed check averages over several seconds.
    CURLcode result = CURLE_OK;
    auto lastActivity = Clock::now();
    curl_off_t moved = 0;
    for (int running = 1; running > 0;) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (state.isCancelled() || running == 0) break;
        const auto now = Clock::now();
        if (const auto total = transferred(easy.get()); total != moved) {
            moved = total;
            lastActivity = now;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lastActivity + idle - now);
        if (left.count() <= 0) {
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        // A refusal says what it has to say at once; its body is not waited for long.
        if (const auto refused = reader.refusedAt()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*refused + errorBodyWait - now);
            if (wait.count() <= 0) break;
            left = std::min(left, wait);
        }
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 1000)), nullptr);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && result == CURLE_OK) result = message->data.result;
    }
    {
        std::lock_guard lock(state.mutex);
        state.multi = nullptr;
    }
    curl_multi_remove_handle(multi.get(), easy.get());

    if (const auto thrown = reader.thrown()) std::rethrow_exception(thrown);
    if (state.isCancelled()) return nullptr;
    if (reader.refusedAt()) return reader.refusal();
    if (result == CURLE_OK) reader.finish();
    if (reader.stopped()) return reader.failure();
    using Kind = Ollama::TransportError::Kind;
    if (reader.cutShort()) {
        return std::make_exception_ptr(Ollama::TransportError("The answer stopped before its end.", Kind::cutShort));
    }
    if (result == CURLE_OPERATION_TIMEDOUT && !reader.bodyStarted()) {
        return std::make_exception_ptr(
            Ollama::TransportError("The model did not start answering in time.", Kind::notStarted));
    }
    if (result != CURLE_OK) {
        const Kind kind = result == CURLE_COULDNT_CONNECT ? Kind::unreachable : Kind::other;
        return std::make_exception_ptr(Ollama::TransportError(ollama_http::describe(result), kind));
    }
    return nullptr;
}

}  // namespace

Ollama::AnswerStream::AnswerStream(std::shared_ptr<State> state) : state_(std::move(state)) {}
Ollama::AnswerStream::AnswerStream(AnswerStream&&) noexcept = default;

Ollama::AnswerStream& Ollama::AnswerStream::operator=(AnswerStream&& other) noexcept {
    if (this != &other) {
        AnswerStream old(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

Ollama::AnswerStream::~AnswerStream() {
    if (!state_) return;
    cancel();
    if (state_->producer.joinable()) state_->producer.join();
}

void Ollama::AnswerStream::cancel() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    state_->pieces.clear();
    if (state_->multi) curl_multi_wakeup(state_->multi);
    state_->changed.notify_all();
}

std::optional<std::string> Ollama::AnswerStream::next() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] {
        return state_->cancelled || state_->ended || !state_->pieces.empty();
    });
    if (state_->cancelled) return std::nullopt;
    if (!state_->pieces.empty()) {
        std::string piece = std::move(state_->pieces.front());
        state_->pieces.pop_front();
        return piece;
    }
    if (state_->error) std::rethrow_exception(std::exchange(state_->error, nullptr));
    return std::nullopt;
}

Ollama::AnswerStream Ollama::answer(const std::string& prompt, const std::string& instructions,
                                    const std::string& model) const {
    nlohmann::ordered_json ask;
    ask["model"] = model;
    ask["messages"] = nlohmann::ordered_json::array({
        {{"role", "system"}, {"content", instructions}},
        {{"role", "user"}, {"content", prompt}},
    });
    ask["stream"] = true;
    ask["options"] = {{"temperature", 0.2}, {"num_ctx", 8192}};
    std::string body = ollama_http::jsonText(ask);

    auto state = std::make_shared<State>();
    state->producer = std::thread([state = state.get(), url = host() + "api/chat", body = std::move(body),
                                   model, idle = endpoint_.answerIdleTimeout] {
        std::exception_ptr failure;
        try {
            failure = transfer(*state, url, body, model, idle);
        } catch (const std::exception& error) {
            // Not started, or out of memory on the way: to the reader it is the same as a
            // connection that could not be made or that broke.
            failure = std::make_exception_ptr(TransportError(error.what()));
        } catch (...) {
            failure = std::make_exception_ptr(TransportError("The answer could not be read."));
        }
        state->end(std::move(failure));
    });
    return AnswerStream(std::move(state));
}

}  // namespace quillory
