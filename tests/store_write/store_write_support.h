// Shared by the write-side tests: a fresh library with a store on it and a second connection
// to look at what the store wrote.
#pragma once

#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"

#include "store/history_store_test_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace quillory::testing {

inline Bytes jpegOf(std::size_t size, unsigned seed = 1) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 7919) >> 3);
    if (size >= 2) bytes[0] = 0xFF, bytes[1] = 0xD8;
    return bytes;
}

inline ImageVault testVault(std::uint8_t fill = 0x42) {
    ImageVault::Key key;
    key.fill(fill);
    return ImageVault(key);
}

// A memory whose text holds one word found nowhere else: "word<id>".
inline Memory memoryNamed(const std::string& id, double timestamp = 1'700'000'000, const std::string& app = "Editor") {
    return Memory{id, timestamp, app, "org.example." + app, "screen of word" + id, id + ".jpg", 0, "Title " + id, ""};
}

// Rows "m0", "m1"... one second apart (the last the newest), inserted directly: no pictures.
inline void insertMemories(HistoryStore& store, int count) {
    std::vector<Memory> rows;
    for (int i = 0; i < count; ++i) rows.push_back(memoryNamed("m" + std::to_string(i), 1'700'000'000 + i));
    HistoryStoreTesting::insert(store, rows);
}

// Names of the regular files in a folder, sorted.
inline std::set<std::string> fileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& file : HistoryStore::files(folder)) names.insert(file.filename().string());
    return names;
}

inline unsigned permissions(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class Library {
public:
    explicit Library(std::optional<ImageVault> vault = std::nullopt) : store(folder.path(), std::move(vault)) {}

    std::filesystem::path images() const { return folder.path() / "Images"; }
    std::filesystem::path pending() const { return folder.path() / "Pending"; }
    std::string value(const std::string& sql) { return database.value(sql); }
    // Rows whose text holds the word, through the full-text index.
    std::string matches(const std::string& word) {
        return database.value("SELECT count(*) FROM memory_search WHERE memory_search MATCH '" + word + "'");
    }

    TempFolder folder;
    HistoryStore store;
    Database database{folder.path() / "history.sqlite"};
};

}  // namespace quillory::testing
