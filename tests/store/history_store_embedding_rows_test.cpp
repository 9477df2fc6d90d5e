/*
 * Tests how the store reads stored vectors by model. Rows go straight into the embeddings table
 * through SQL, and a reading-only store then streams them with forEachEmbedding, which reports the
 * row count to one callback before it hands each id and its bytes to another. A library without
 * the table must throw StoreError, and ordinary reads must still work afterwards.
 */
#include "core/store/history_store.h"
#include "core/store/store_error.h"
#include "core/store/vector.h"

#include "store/history_store_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quillory::HistoryStore;
using quillory::StoreError;
using quillory::Vector;
using quillory::testing::Database;
using quillory::testing::TempFolder;

namespace {

// Each byte becomes two lowercase digits, high half first, so 0x3c gives "3c" and the x'…' literal
// below stores the bytes exactly.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

struct Row {
    std::string id;
    std::vector<std::uint8_t> data;
    bool operator==(const Row&) const = default;
};

}  // namespace

// The rows of one model come as stored, bytes untouched (an odd-length row included: judging
// rows is the caller's business), after their count; other models' rows stay out.
TEST(HistoryStoreEmbeddingRows, GivesOneModelsRowsAsStoredAfterTheirCount) {
    TempFolder library;
    // A read-write store is built only so that it creates the tables; it is destroyed at once.
    HistoryStore(library.path());
    const std::vector<Row> wide = {
        {"a", Vector({1, 2, 3}).data()}, {"b", Vector({-1, 0, 0.5f}).data()}, {"c", {0x01, 0x02, 0x03}}};
    {
        Database db(library.path() / "history.sqlite");
        for (const Row& row : wide) {
            db.exec("INSERT INTO embeddings (id, model, vector) VALUES ('" + row.id + "', 'wide', x'" + hex(row.data) +
                    "')");
        }
        db.exec("INSERT INTO embeddings (id, model, vector) VALUES ('a', 'narrow', x'003c')");
    }
    const auto store = HistoryStore::openReadingOnly(library.path());

    std::vector<Row> seen;
    // 99 is a sentinel, so the row callback can check that the count of 3 arrived before any row.
    std::size_t announced = 99;
    store->forEachEmbedding(
        "wide", [&](std::size_t rows) { announced = rows; },
        [&](std::string_view id, std::span<const std::uint8_t> data) {
            EXPECT_EQ(announced, 3u) << "the count comes first";
            seen.push_back({std::string(id), {data.begin(), data.end()}});
        });
    EXPECT_EQ(announced, 3u);
    // Both sides are vectors, so this also requires the rows in the order they were inserted: a,
    // b, c.
    EXPECT_EQ(seen, wide);

    announced = 99;
    seen.clear();
    store->forEachEmbedding(
        "none", [&](std::size_t rows) { announced = rows; },
        [&](std::string_view id, std::span<const std::uint8_t> data) { seen.push_back({std::string(id), {data.begin(), data.end()}}); });
    // An unknown model still gets its count, zero, and no row at all.
    EXPECT_EQ(announced, 0u);
    EXPECT_TRUE(seen.empty());
}

TEST(HistoryStoreEmbeddingRows, ALibraryWithoutTheTableFails) {
    TempFolder library;
    HistoryStore(library.path());
    Database(library.path() / "history.sqlite").exec("DROP TABLE embeddings");
    const auto store = HistoryStore::openReadingOnly(library.path());
    EXPECT_THROW(store->forEachEmbedding(
                     "m", [](std::size_t) {}, [](std::string_view, std::span<const std::uint8_t>) {}),
                 StoreError);
    // The failed read leaves no transaction open behind it.
    EXPECT_NO_THROW(store->fetch("", std::nullopt, std::nullopt, 10, false));
}
