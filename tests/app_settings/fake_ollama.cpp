/*
 * Answers the fake Ollama API from the server's threads. serve() picks the reply by request path,
 * counts each request, and answers from the models and refusal flag that the test's thread sets
 * under mutex_. Holding a list request uses a release counter: the request records releases_ and
 * waits on released_ until release() raises it. Held embedding requests wait instead on the
 * holdsEmbedding_ flag, which release() clears. Each wait wakes every 20 ms, so a request whose
 * client has gone returns without a reply.
 */
#include "fake_ollama.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>

namespace quillory::testing {

using namespace std::chrono_literals;
using nlohmann::json;

FakeOllama::FakeOllama() : server_([this](Exchange& exchange) { serve(exchange); }) {}

// The destructor body runs before any member is destroyed, so held requests wake before server_,
// the last member and so the first destroyed, goes away.
FakeOllama::~FakeOllama() { release(); }

Ollama::Endpoint FakeOllama::endpoint() const { return {server_.port(), std::chrono::seconds(10)}; }

void FakeOllama::setModels(std::optional<std::vector<std::pair<std::string, std::int64_t>>> models) {
    std::lock_guard lock(mutex_);
    models_ = std::move(models);
}

void FakeOllama::setRefusesEmbedding(bool refuses) {
    std::lock_guard lock(mutex_);
    refusesEmbedding_ = refuses;
}

void FakeOllama::holdNextList() {
    std::lock_guard lock(mutex_);
    holdsNextList_ = true;
}

void FakeOllama::holdEmbedding() {
    std::lock_guard lock(mutex_);
    holdsEmbedding_ = true;
}

void FakeOllama::release() {
    std::lock_guard lock(mutex_);
    holdsEmbedding_ = false;
    ++releases_;
    released_.notify_all();
}

std::size_t FakeOllama::listRequests() const {
    std::lock_guard lock(mutex_);
    return listRequests_;
}

std::size_t FakeOllama::embeddingRequests() const {
    std::lock_guard lock(mutex_);
    return embeddingRequests_;
}

void FakeOllama::serve(Exchange& exchange) {
    const std::string& path = exchange.request().path;
    std::unique_lock lock(mutex_);
    if (path == "/api/tags") {
        ++listRequests_;
        // The models are copied under the lock before any hold, so a held list answers with the
        // models set when it arrived, even if setModels runs while it waits.
        const auto models = models_;
        if (holdsNextList_) {
            holdsNextList_ = false;
            // release() only raises releases_, so only a release made after this request arrived
            // ends its wait; an earlier one does not.
            const std::uint64_t ticket = releases_;
            // A held request ends when the test releases it or the client stops waiting.
            while (releases_ == ticket) {
                released_.wait_for(lock, 20ms);
                if (releases_ == ticket && exchange.clientGone()) return;
            }
        }
        lock.unlock();
        if (!models) {
            exchange.reply(500, R"({"error":"unavailable"})");
            return;
        }
        json list = json::array();
        for (const auto& [name, bytes] : *models) list.push_back({{"name", name}, {"size", bytes}});
        exchange.reply(200, json{{"models", list}}.dump());
        return;
    }
    if (path == "/api/embed") {
        ++embeddingRequests_;
        while (holdsEmbedding_) {
            released_.wait_for(lock, 20ms);
            if (holdsEmbedding_ && exchange.clientGone()) return;
        }
        const bool refuses = refusesEmbedding_;
        lock.unlock();
        if (refuses) {
            exchange.reply(500, R"({"error":"model not found"})");
            return;
        }
        // With allow_exceptions false, bad JSON parses to a discarded value, which is not an
        // object, so a malformed body gets an empty embeddings array instead of an error.
        const json body = json::parse(exchange.request().body, nullptr, false);
        const auto texts = body.is_object() ? body.value("input", std::vector<std::string>()) : std::vector<std::string>();
        json embeddings = json::array();
        for (std::size_t i = 0; i < texts.size(); ++i) embeddings.push_back({0.0, 0.0, 0.0, 1.0});
        exchange.reply(200, json{{"model", "fake"}, {"embeddings", embeddings}}.dump());
        return;
    }
    lock.unlock();
    exchange.reply(404, R"({"error":"not found"})");
}

}  // namespace quillory::testing
