/*
 * A fake of Ollama's /api/embed endpoint on loopback. The server threads run serve() for each
 * request, while the test thread calls the setters, hold/release and the readers. For that reason
 * every access to shared state goes through mutex_. serve() records the request's texts and model
 * name first, then waits while held, then answers according to mode_. The destructor releases any
 * held requests before server_, the last member and so the first destroyed, shuts its threads
 * down.
 */
#include "fake_embedder.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace quillory::testing {

using namespace std::chrono_literals;
using nlohmann::json;

FakeEmbedder::FakeEmbedder() : server_([this](Exchange& exchange) { serve(exchange); }) {}

FakeEmbedder::~FakeEmbedder() { release(); }

// The port is the one the fake server listens on, paired with a ten-second duration.
Ollama::Endpoint FakeEmbedder::endpoint() const { return {server_.port(), std::chrono::seconds(10)}; }

void FakeEmbedder::setMode(Mode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

void FakeEmbedder::setVector(const std::string& text, std::vector<float> vector) {
    std::lock_guard lock(mutex_);
    vectors_[text] = std::move(vector);
}

void FakeEmbedder::setOtherwise(std::vector<float> vector) {
    std::lock_guard lock(mutex_);
    otherwise_ = std::move(vector);
}

void FakeEmbedder::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeEmbedder::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_all();
}

std::vector<std::vector<std::string>> FakeEmbedder::inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

std::vector<std::string> FakeEmbedder::models() const {
    std::lock_guard lock(mutex_);
    return models_;
}

std::size_t FakeEmbedder::requestCount() const {
    std::lock_guard lock(mutex_);
    return inputs_.size();
}

void FakeEmbedder::serve(Exchange& exchange) {
    // Parsing with exceptions off turns malformed JSON into a discarded value. That value is not
    // an object, so malformed bodies get the 404 too.
    const json body = json::parse(exchange.request().body, nullptr, false);
    if (exchange.request().path != "/api/embed" || !body.is_object()) {
        exchange.reply(404, R"({"error":"not found"})");
        return;
    }
    const auto texts = body.value("input", std::vector<std::string>());
    std::unique_lock lock(mutex_);
    // Recorded before the hold, so requestCount() rises as soon as a request arrives. Tests spin
    // on this to learn that a request is waiting.
    inputs_.push_back(texts);
    models_.push_back(body.value("model", std::string()));
    // A held request ends when the test releases it or the client stops waiting.
    while (held_) {
        // A timed wait, because a client that disconnects sends no notification. Every 20 ms the
        // loop checks whether the client has gone, and if so returns without replying.
        released_.wait_for(lock, 20ms);
        if (held_ && exchange.clientGone()) return;
    }
    if (mode_ == Mode::refuse) {
        // The lock is released before replying, so a slow reply does not block the test's setters.
        lock.unlock();
        exchange.reply(500, R"({"error":"model not found"})");
        return;
    }
    if (mode_ == Mode::notANumber) {
        std::string vectors;
        // Written by hand because the JSON library writes NaN as null.
        for (std::size_t i = 0; i < texts.size(); ++i) vectors += std::string(i ? "," : "") + "[NaN,NaN,NaN,NaN]";
        lock.unlock();
        exchange.reply(200, R"({"model":"fake","embeddings":[)" + vectors + "]}");
        return;
    }
    json embeddings = json::array();
    for (const auto& text : texts) {
        const auto found = vectors_.find(text);
        embeddings.push_back(found == vectors_.end() ? otherwise_ : found->second);
    }
    // Drops the last vector, so the reply has one vector fewer than the request had texts. An
    // empty request stays empty.
    if (mode_ == Mode::oneShort && !embeddings.empty()) embeddings.erase(embeddings.end() - 1);
    lock.unlock();
    exchange.reply(200, json{{"model", "fake"}, {"embeddings", embeddings}}.dump());
}

}  // namespace quillory::testing
