// Shared by the tests of the meaning indexer, asking and search by meaning: screenshots to put
// in a library, a model over fakes that talks to a fake embedding server, and readable Qt
// strings in failure messages.
#pragma once

#include "app/model/app_model.h"
#include "core/store/history_store_testing.h"
#include "fake_embedder.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace quillory::testing {

// 2026-03-05 09:40 Berlin, shortly after the fixture's clock starts.
inline constexpr double thursday = 1772700000;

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

    // Puts memories (with vectors of `model` for those in `embedded`) in the library before
    // the model opens it.
    void fill(const std::vector<Memory>& memories, const std::vector<Memory>& embedded = {},
              const std::string& model = "nomic", std::vector<float> values = {0, 0, 0, 1}) {
        HistoryStore store(fixture.library());
        HistoryStoreTesting::insert(store, memories);
        std::vector<HistoryStore::StoredVector> pairs;
        for (const auto& m : embedded) pairs.push_back({m.id, Vector(values)});
        store.saveEmbeddings(pairs, model);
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
