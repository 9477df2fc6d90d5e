#include "mcp/meaning.h"

#include "core/store/history_store.h"

#include <exception>
#include <limits>

namespace quillory::mcp::Tools {
namespace {

constexpr double embeddingTimeout = 15;
constexpr float closeEnough = 0.3f;

Ollama& modelServer() {
    static Ollama server;
    return server;
}

}  // namespace

void Meaning::load(HistoryStore& store) {
    try {
        const std::optional<std::string> model = store.widestEmbeddingModel();
        if (!model) return;
        // Halves as stored, ids and rows each in one array: a few hundred megabytes at most
        // for a very large library, built without a copy per row.
        VectorIndex index(VectorIndex::Precision::half);
        std::size_t expected = 0;
        store.forEachEmbedding(
            *model, [&](std::size_t rows) { expected = rows; },
            [&](std::string_view id, std::span<const std::uint8_t> data) {
                if (index.isEmpty() && !data.empty() && data.size() % 2 == 0) index.reserve(expected, data.size() / 2);
                index.add(std::string(id), data);
            });
        if (index.isEmpty()) return;
        index_ = std::move(index);
        model_ = *model;
    } catch (const std::exception&) {
        // A library whose vectors cannot be read answers by keywords alone; the failure is
        // not worth a trace on an assistant's channel and is not tried again.
    }
}

std::optional<std::vector<std::string>> Meaning::nearest(const std::string& question, HistoryStore& store,
                                                         std::int64_t limit) {
    std::lock_guard lock(mutex_);
    if (!looked_) {
        looked_ = true;
        load(store);
    }
    if (!index_ || !model_) return std::nullopt;
    const auto vectors = ollama_.embed({question}, *model_, embeddingTimeout);
    if (!vectors || vectors->empty()) return std::nullopt;
    std::vector<std::string> ids;
    for (auto& match : index_->nearest(vectors->front(), limit, closeEnough, std::numeric_limits<float>::infinity())) {
        ids.push_back(std::move(match.id));
    }
    return ids;
}

void useModelServer(Ollama server) { modelServer() = server; }

Meaning& meaning() {
    static Meaning shared(modelServer());
    return shared;
}

}  // namespace quillory::mcp::Tools
