// A fake embedding server on a free loopback port: it answers each text with the vector the
// test gives it, refuses, answers one vector too few or vectors of NaN (as a server that writes
// JSON with Python's defaults does), or holds every request until the test lets it go (a
// server that hangs).
#pragma once

#include "core/ollama/ollama.h"
#include "ollama/fake_server.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quillory::testing {

class FakeEmbedder {
public:
    enum class Mode { answer, refuse, oneShort, notANumber };

    // Texts the test names get their vector; any other text gets `otherwise`.
    FakeEmbedder();
    ~FakeEmbedder();

    Ollama::Endpoint endpoint() const;

    void setMode(Mode mode);
    void setVector(const std::string& text, std::vector<float> vector);
    void setOtherwise(std::vector<float> vector);

    // While held, requests wait (until released, or their client gives up).
    void hold();
    void release();

    // The texts of every request received so far, and the model each named.
    std::vector<std::vector<std::string>> inputs() const;
    std::vector<std::string> models() const;
    std::size_t requestCount() const;

private:
    void serve(Exchange& exchange);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    Mode mode_ = Mode::answer;
    bool held_ = false;
    std::map<std::string, std::vector<float>> vectors_;
    std::vector<float> otherwise_{0, 0, 0, 1};
    std::vector<std::vector<std::string>> inputs_;
    std::vector<std::string> models_;
    // Last: its threads call serve() until it is gone.
    FakeServer server_;
};

}  // namespace quillory::testing
