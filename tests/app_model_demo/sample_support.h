// What the sample-history tests share: a recognizer that answers without reading, and the
// files of a library.
#pragma once

#include "core/imaging/text_recognizer.h"
#include "core/store/history_store.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory::testing {

// Answers every picture with the same text; the call numbered `failsAt` (from 1) throws.
class StubRecognizer : public TextRecognizer {
public:
    explicit StubRecognizer(std::string answer, int failsAt = 0) : answer_(std::move(answer)), failsAt_(failsAt) {}
    std::string recognize(const ImageView&) override {
        if (++calls == failsAt_) throw std::runtime_error("The text could not be read.");
        return answer_;
    }
    std::atomic<int> calls{0};

private:
    std::string answer_;
    int failsAt_;
};

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::size_t filesIn(const std::filesystem::path& folder) { return HistoryStore::files(folder).size(); }

}  // namespace quillory::testing
