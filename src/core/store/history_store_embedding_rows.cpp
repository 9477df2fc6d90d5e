// Reading stored vectors in bulk without a copy per row.
#include "core/store/history_store.h"

#include "core/store/store_error.h"

namespace quillory {

void HistoryStore::forEachEmbedding(
    const std::string& model, const std::function<void(std::size_t rows)>& rows,
    const std::function<void(std::string_view id, std::span<const std::uint8_t> data)>& row) {
    std::lock_guard lock(mutex_);
    // One read transaction, so the count and the rows come from the same state of a library
    // that the application may be writing meanwhile.
    statement("BEGIN").step();
    try {
        if (rows) {
            auto count = statement("SELECT count(*) FROM embeddings WHERE model = ?");
            bind({model}, count);
            count.step();
            rows(static_cast<std::size_t>(count.integer(0)));
        }

        auto select = statement("SELECT id, vector FROM embeddings WHERE model = ?");
        bind({model}, select);
        while (select.step()) {
            sqlite3_stmt* handle = select.get();
            const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(handle, 0));
            const std::string_view idView(id ? id : "", static_cast<std::size_t>(sqlite3_column_bytes(handle, 0)));
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(handle, 1));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle, 1));
            row(idView, bytes ? std::span<const std::uint8_t>(bytes, size) : std::span<const std::uint8_t>());
        }
        statement("COMMIT").step();
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace quillory
