// A small library written the way the application writes one, for the server to read.
#pragma once

#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"

#include <filesystem>
#include <vector>

namespace quillory::testing {

inline void writeLibrary(const std::filesystem::path& root, const std::vector<Memory>& memories) {
    HistoryStore store(root);
    if (!memories.empty()) HistoryStoreTesting::insert(store, memories);
}

inline Memory moment(std::string id, double timestamp, std::string app, std::string text, std::string title = {},
                     std::string link = {}) {
    return Memory{id, timestamp, std::move(app), "org.example." + id, std::move(text), id + ".jpg", 1000,
                  std::move(title), std::move(link)};
}

}  // namespace quillory::testing
