// Shared by the tests of the meaning indexer, asking and search by meaning: screenshots to put
// in a library, a model over fakes that talks to a fake embedding server, and readable Qt
// strings in failure messages.
#pragma once

#include "app/model/app_model.h"
#include "core/store/history_store_testing.h"
#include "fake_embedder.h"
#include "support/app/model_fixture.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillory::testing {

// 2026-03-05 08:00 Berlin, an hour before the fixture's clock starts on the same day.
inline constexpr double thursday = 1772694000;

inline Memory memory(const std::string& id, double timestamp, std::string text, std::string title = "",
                     std::string app = "Firefox") {
    return Memory{id, timestamp, std::move(app), "firefox", std::move(text), id + ".jpg", 10, std::move(title), ""};
}

// `count` memories m0 (oldest) ... m<count-1> (newest), each with the text "screen <i>".
inline std::vector<Memory> library(int count) {
    std::vector<Memory> memories;
    for (int i = 0; i < count; ++i) {
        memories.push_back(memory("m" + std::to_string(i), thursday + i, "screen " + std::to_string(i)));
    }
    return memories;
}

// A unit vector `similarity` similar to the question vector {1, 0, 0, 0}.
inline std::vector<float> similar(float similarity) {
    return {similarity, std::sqrt(1 - similarity * similarity), 0, 0};
}
inline const std::vector<float> question = {1, 0, 0, 0};
// A vector no question is near.
inline const std::vector<float> unrelated = {0, 0, 0, 1};

// A stored vector for every memory: those `near` name their own, the others are unrelated.
inline std::map<std::string, std::vector<float>> vectorsFor(const std::vector<Memory>& memories,
                                                            std::map<std::string, std::vector<float>> near = {}) {
    for (const auto& m : memories) near.try_emplace(m.id, unrelated);
    return near;
}

// The memory ids of a list or of evidence, in order.
template <typename Item>
std::vector<std::string> idsOf(const std::vector<Item>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) {
        if constexpr (std::is_same_v<Item, Memory>) {
            ids.push_back(item.id);
        } else {
            ids.push_back(item.id());
        }
    }
    return ids;
}

inline void exec(HistoryStore& store, const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(HistoryStoreTesting::connection(store), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
}

// A model whose Ollama is a fake embedding server. The server goes first when the test ends,
// letting held requests go, so the model's workers can finish theirs.
class MeaningModel {
public:
    MeaningModel() { fixture.ollama = ollama.endpoint(); }

    // Puts memories in the library before the model opens it, with the vectors of "nomic" in
    // `stored` (the indexer embeds the others when it reads the library).
    void fill(const std::vector<Memory>& memories, const std::map<std::string, std::vector<float>>& stored = {}) {
        HistoryStore store(fixture.library());
        HistoryStoreTesting::insert(store, memories);
        std::vector<HistoryStore::StoredVector> pairs;
        for (const auto& [id, values] : stored) pairs.push_back({id, Vector(values)});
        store.saveEmbeddings(pairs, "nomic");
    }

    // Starts the model with search by meaning switched on or off and the embedding model named.
    AppModel& start(bool searchesByMeaning = true, const QString& model = QStringLiteral("nomic")) {
        fixture.settings->values["searchesByMeaning"] = searchesByMeaning;
        fixture.settings->values["embeddingModel"] = model;
        return fixture.start();
    }

    ModelFixture fixture;
    FakeEmbedder ollama;
};

}  // namespace quillory::testing
