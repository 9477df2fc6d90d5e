// Stored vectors: one embedding per memory and model, kept with the library.
#include "core/store/history_store.h"

#include "core/store/store_error.h"

#include <algorithm>
#include <optional>

namespace quillory {

// Reads and writes per-model embeddings of memories; every method here except embeddings locks the
// store's mutex itself. Memories still lacking a vector for a model are listed newest first, at
// most 5000 per call, with an empty title below schema version 3. Progress compares the model's
// stored vectors with all memories. Saving takes a write transaction, keeps one vector length per
// model and keeps only ids the library still holds; removing strays deletes vectors whose length
// differs from the model's most common nonzero length.
std::vector<HistoryStore::ToEmbed> HistoryStore::withoutEmbedding(const std::string& model, int limit) {
    std::lock_guard lock(mutex_);
    // Out-of-range limits are pulled in, e.g. 0 gives 1 and 10000 gives 5000.
    const int clamped = std::clamp(limit, 1, 5000);
    auto select = statement(std::string("SELECT m.id, m.text, ") + (schemaVersion_ < 3 ? "'' AS title" : "m.title") +
                            " FROM memories m\n"
                            "WHERE NOT EXISTS (SELECT 1 FROM embeddings e WHERE e.id = m.id AND e.model = ?)\n"
                            "ORDER BY m.timestamp DESC LIMIT " +
                            std::to_string(clamped));
    bind({model}, select);
    std::vector<ToEmbed> out;
    while (select.step()) out.push_back({select.text(0), select.text(1), select.text(2)});
    return out;
}

HistoryStore::EmbeddingProgress HistoryStore::embeddingProgress(const std::string& model) {
    std::lock_guard lock(mutex_);
    auto select = statement("SELECT (SELECT count(*) FROM embeddings WHERE model = ?), (SELECT count(*) FROM memories)");
    bind({model}, select);
    // The two scalar subqueries yield exactly one row, so getting none is treated as a connection
    // failure.
    if (!select.step()) throw StoreError::ofConnection(db_);
    return {select.integer(0), select.integer(1)};
}

void HistoryStore::saveEmbeddings(const std::vector<StoredVector>& vectors, const std::string& model) {
    std::lock_guard lock(mutex_);
    if (vectors.empty()) return;
    refuseWritingIfDamaged();
    // IMMEDIATE takes the write lock at once, so the length read below and the inserts see one
    // state of the library.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw StoreError::ofConnection(db_);
    }
    try {
        // Vectors of different lengths cannot be compared: the model's first stored vector, or
        // else the batch's first, sets the length of all its others.
        std::optional<std::size_t> length;
        {
            auto stored = statement("SELECT length(vector) FROM embeddings WHERE model = ? AND length(vector) > 0 LIMIT 1");
            bind({model}, stored);
            if (stored.step()) length = static_cast<std::size_t>(stored.integer(0));
        }
        // The EXISTS condition drops a vector whose memory is gone instead of storing it; OR
        // REPLACE overwrites a conflicting row.
        auto insert = statement("INSERT OR REPLACE INTO embeddings (id, model, vector)\n"
                                "SELECT ?1, ?2, ?3 WHERE EXISTS (SELECT 1 FROM memories WHERE id = ?1)");
        for (const auto& [id, vector] : vectors) {
            const Bytes data = vector.data();
            // Example: with 1536-byte vectors stored, a 768-byte one is skipped silently, and so
            // is any empty vector.
            if (data.empty() || (length && data.size() != *length)) continue;
            length = data.size();
            insert.reset();
            bind({id, model}, insert);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since `data` dies at the end of this
            // iteration.
            sqlite3_bind_blob64(insert.get(), 3, data.data(), data.size(), SQLITE_TRANSIENT);
            insert.step();
        }
        statement("COMMIT;").step();
    } catch (const StoreError&) {
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

std::int64_t HistoryStore::removeStrayEmbeddings(const std::string& model) {
    std::lock_guard lock(mutex_);
    refuseWritingIfDamaged();
    // Example: lengths 1536 (900 rows) and 768 (3 rows) delete the 768-byte ones and any empty
    // ones; a tie in count keeps the longer length.
    auto remove = statement("DELETE FROM embeddings WHERE model = ?1 AND length(vector) IS NOT\n"
                            "(SELECT length(vector) FROM embeddings WHERE model = ?1 AND length(vector) > 0\n"
                            " GROUP BY length(vector) ORDER BY count(*) DESC, length(vector) DESC LIMIT 1)");
    bind({model}, remove);
    remove.step();
    return sqlite3_changes64(db_);
}

std::optional<std::string> HistoryStore::widestEmbeddingModel() {
    std::lock_guard lock(mutex_);
    auto select = statement("SELECT model, count(*) AS n FROM embeddings GROUP BY model ORDER BY n DESC LIMIT 1");
    if (sqlite3_step(select.get()) != SQLITE_ROW) return std::nullopt;
    std::string model = select.text(0);
    // An empty model name counts as no model.
    if (model.empty()) return std::nullopt;
    return model;
}

std::vector<HistoryStore::StoredVector> HistoryStore::embeddings(const std::string& model) {
    std::vector<StoredVector> out;
    forEachEmbedding(model, {}, [&out](std::string_view id, std::span<const std::uint8_t> data) {
        if (auto vector = Vector::fromData(data)) out.push_back({std::string(id), std::move(*vector)});
    });
    return out;
}

}  // namespace quillory
