// Search by meaning for the ask tool: the stored vectors of the library's widest embedding
// model, read once on the first question and kept for the life of the process, and the
// local Ollama server to embed each question.
#pragma once

#include "core/ollama/ollama.h"
#include "core/retrieval/vector_index.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
class HistoryStore;
}

namespace quillory::mcp::Tools {

class Meaning {
public:
    explicit Meaning(Ollama ollama = Ollama()) : ollama_(ollama) {}
    Meaning(const Meaning&) = delete;
    Meaning& operator=(const Meaning&) = delete;

    // The ids of the stored moments nearest to `question`, best first (at most `limit`, none
    // scoring below 0.3); none when search by meaning is unavailable: no vectors in the
    // library (found on the first call and never looked for again; the server is not asked)
    // or no embedding from the server within 15 seconds. Never fails.
    std::optional<std::vector<std::string>> nearest(const std::string& question, HistoryStore& store,
                                                    std::int64_t limit);

private:
    void load(HistoryStore& store);

    std::mutex mutex_;
    Ollama ollama_;
    // Set together by the one load, or left empty for good.
    std::optional<VectorIndex> index_;
    std::optional<std::string> model_;
    bool looked_ = false;
};

// The process's one cache. Its server is the local Ollama at its usual port unless
// useModelServer chose another before the first question.
Meaning& meaning();
// The model server the process's cache will ask: for a program that talks to another one
// (the tests' fake server). Without effect once the cache exists.
void useModelServer(Ollama server);

}  // namespace quillory::mcp::Tools
