// A fake Ollama server on a free loopback port for the Intelligence section: "/api/tags" lists
// the models the test sets (or refuses), "/api/embed" gives every text the same unit vector
// (or refuses). A request of either kind can be held until the test lets it go, to look at
// the section while it waits.
#pragma once

#include "core/ollama/ollama.h"
#include "ollama/fake_server.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory::testing {

class FakeOllama {
public:
    FakeOllama();
    ~FakeOllama();

    Ollama::Endpoint endpoint() const;

    // The installed models as (name, bytes), in the order the server lists them; none: the
    // server answers the list with an error.
    void setModels(std::optional<std::vector<std::pair<std::string, std::int64_t>>> models);
    void setRefusesEmbedding(bool refuses);
    // The next list request, or every embedding request, waits until release(); a held list
    // request answers the models set when it arrived.
    void holdNextList();
    void holdEmbedding();
    void release();

    std::size_t listRequests() const;
    std::size_t embeddingRequests() const;

private:
    void serve(Exchange& exchange);
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::optional<std::vector<std::pair<std::string, std::int64_t>>> models_{std::in_place};
    bool refusesEmbedding_ = false;
    bool holdsNextList_ = false;
    bool holdsEmbedding_ = false;
    std::uint64_t releases_ = 0;
    std::size_t listRequests_ = 0;
    std::size_t embeddingRequests_ = 0;
    // Last: its threads call serve() until it is gone.
    FakeServer server_;
};

}  // namespace quillory::testing
