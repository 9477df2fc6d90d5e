/*
 * Tests of the store's per-model vectors: saving them in batches, listing the memories still
 * without one, counting progress, keeping each model's vectors of one length, removing stray
 * lengths and reading blobs back. Each test gets a fresh Library from the fixture, so every test
 * starts from an empty folder, store and second connection. Memories "m0", "m1"... are inserted
 * directly by fill(). Checks go through the store's own calls, or through raw SQL on the
 * embeddings table via library.value(). The expected blob lengths show two bytes per value: two
 * values store as 4 bytes, three as 6 and four as 8.
 */
#include "core/store/store_error.h"

#include "store_write_support.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

using ToEmbed = HistoryStore::ToEmbed;
using Progress = HistoryStore::EmbeddingProgress;

class StoredVectors : public ::testing::Test {
protected:
    // Inserted straight into the table, so the memories have text and titles but no picture files.
    void fill(int count) { insertMemories(library.store, count); }
    // Keeps only the ids, for tests that need the order and not the texts.
    std::vector<std::string> idsWithout(const std::string& model, int limit) {
        std::vector<std::string> ids;
        for (const auto& item : library.store.withoutEmbedding(model, limit)) ids.push_back(item.id);
        return ids;
    }

    Library library;
};

}  // namespace

// m2 has a vector for "a" only, so "a" lists the other three, newest first, and "b" lists all
// four. Limits 0, -5 and 1 each return the single newest id, so any limit below one reads as one.
TEST_F(StoredVectors, ListsMemoriesWithoutAVectorNewestFirst) {
    fill(4);
    library.store.saveEmbeddings({{"m2", Vector({1, 0})}}, "a");
    EXPECT_EQ(library.store.withoutEmbedding("a", 10),
              (std::vector<ToEmbed>{{"m3", "screen of wordm3", "Title m3"},
                                    {"m1", "screen of wordm1", "Title m1"},
                                    {"m0", "screen of wordm0", "Title m0"}}));
    EXPECT_EQ(idsWithout("b", 10), (std::vector<std::string>{"m3", "m2", "m1", "m0"}));
    for (int limit : {0, -5, 1}) EXPECT_EQ(idsWithout("a", limit), std::vector<std::string>{"m3"}) << limit;
}

// 5001 memories and a limit of 10,000 still return 5000: the store caps a read at that count.
TEST_F(StoredVectors, ReadsAtMostFiveThousandAtATime) {
    fill(5001);
    EXPECT_EQ(library.store.withoutEmbedding("a", 10'000).size(), 5000u);
}

// Three of five have vectors under "a", giving {3, 5}. "b" counts the same five memories with none
// done, and "a" leaves two to embed.
TEST_F(StoredVectors, CountsProgressPerModel) {
    fill(5);
    library.store.saveEmbeddings({{"m0", Vector({1, 0})}, {"m1", Vector({0, 1})}, {"m2", Vector({1, 1})}}, "a");
    EXPECT_EQ(library.store.embeddingProgress("a"), (Progress{3, 5}));
    EXPECT_EQ(library.store.embeddingProgress("b"), (Progress{0, 5}));
    EXPECT_EQ(library.store.withoutEmbedding("a", 10).size(), 2u);
}

// The id "deleted" has no memory and is skipped without failing the batch. The second save
// replaces m0's vector. An empty batch changes nothing, so progress stays {2, 3}.
TEST_F(StoredVectors, StoresBatchesReplacingAndSkippingMissingMemories) {
    fill(3);
    library.store.saveEmbeddings({{"m0", Vector({1, 0})}, {"deleted", Vector({1, 0})}, {"m1", Vector({0, 1})}}, "a");
    library.store.saveEmbeddings({{"m0", Vector({0, 1})}}, "a");
    const auto stored = library.store.embeddings("a");
    std::map<std::string, Vector> byId;
    for (const auto& [id, vector] : stored) byId[id] = vector;
    EXPECT_EQ(byId, (std::map<std::string, Vector>{{"m0", Vector({0, 1})}, {"m1", Vector({0, 1})}}));
    EXPECT_TRUE(library.store.embeddings("unknown").empty());
    library.store.saveEmbeddings({}, "a");
    EXPECT_EQ(library.store.embeddingProgress("a"), (Progress{2, 3}));
}

// A model's vectors are all of one length, or they cannot be compared: one of another length
// than the model's others (or of none) is refused, and the rest of its batch stored.
TEST_F(StoredVectors, RefusesVectorsOfAnotherLengthThanTheModelsOthers) {
    // Traced: "a" takes its length from m0's two values. In the next batch only m2 fits; three
    // values and none are refused. "b" has nothing yet, so m4's three values set its length; m5 is
    // refused and m0 stored. For "c", m1 with no values sets nothing; m2's four values are stored.
    fill(6);
    library.store.saveEmbeddings({{"m0", Vector({1, 0})}}, "a");
    library.store.saveEmbeddings({{"m1", Vector({1, 0, 0})}, {"m2", Vector({0, 1})}, {"m3", Vector()}}, "a");
    // Nothing of b is stored yet: its first vector sets the length.
    library.store.saveEmbeddings({{"m4", Vector({1, 0, 0})}, {"m5", Vector({1, 0})}, {"m0", Vector({0, 0, 1})}}, "b");
    library.store.saveEmbeddings({{"m1", Vector()}, {"m2", Vector({1, 0, 0, 0})}}, "c");
    EXPECT_EQ(library.value("SELECT group_concat(model || ':' || id || ':' || length(vector)) FROM "
                            "(SELECT * FROM embeddings ORDER BY model, id)"),
              "a:m0:4,a:m2:4,b:m0:6,b:m4:6,c:m2:8");
}

// Vectors of other lengths than most of a model's (stored by a build that kept whatever a server
// answered) are removed, so that their screenshots are read again; other models keep theirs.
TEST_F(StoredVectors, RemovesVectorsOfAStrayLength) {
    fill(6);
    // Blob lengths for "a" are 7, 4, 4, 4, 0 and 6 bytes. 4 is the most common, so the other three
    // rows are the strays. Model "b" holds the only row of its own.
    library.database.exec("INSERT INTO embeddings VALUES ('m0', 'a', x'003c0000000000'), ('m1', 'a', x'003c0000'), "
                          "('m2', 'a', x'003c0000'), ('m3', 'a', x'003c0000'), ('m4', 'a', x''), "
                          "('m5', 'a', x'003c00000000'), ('m0', 'b', x'003c00000000')");
    // A second pass finds nothing left to remove, and a model with no rows removes nothing.
    EXPECT_EQ(library.store.removeStrayEmbeddings("a"), 3);
    EXPECT_EQ(library.store.removeStrayEmbeddings("a"), 0);
    EXPECT_EQ(library.store.removeStrayEmbeddings("none"), 0);
    EXPECT_EQ(library.value("SELECT group_concat(model || ':' || id || ':' || length(vector)) FROM "
                            "(SELECT * FROM embeddings ORDER BY model, id)"),
              "a:m1:4,a:m2:4,a:m3:4,b:m0:6");
    // The model's length is now the one of most of them: a vector of it is stored.
    library.store.saveEmbeddings({{"m0", Vector({1, 0})}}, "a");
    // After the removal, two values (4 bytes) match the surviving rows: four of six memories now
    // have a vector.
    EXPECT_EQ(library.store.embeddingProgress("a"), (Progress{4, 6}));
}

// Read back, a vector of no bytes is no vector; neither is one of an odd byte count.
TEST_F(StoredVectors, ReadsNoVectorFromNoBytesOrAnOddCount) {
    // Both rows still exist after the updates. So the memories drop out of embeddings() and are
    // also not listed as lacking a vector.
    fill(2);
    library.store.saveEmbeddings({{"m0", Vector({1, 0})}, {"m1", Vector({1, 0})}}, "a");
    library.database.exec("UPDATE embeddings SET vector = x'' WHERE id = 'm0'");
    library.database.exec("UPDATE embeddings SET vector = x'003c00' WHERE id = 'm1'");
    EXPECT_TRUE(library.store.embeddings("a").empty());
    EXPECT_TRUE(library.store.withoutEmbedding("a", 10).empty());
}

// The trigger aborts only m1's insert, yet m0's row is gone too, so the batch runs as one
// transaction. The error carries the message given to RAISE.
TEST_F(StoredVectors, KeepsABatchWholeOrNotAtAll) {
    fill(2);
    library.database.exec("CREATE TRIGGER refuse BEFORE INSERT ON embeddings WHEN new.id = 'm1' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    try {
        library.store.saveEmbeddings({{"m0", Vector({1, 0})}, {"m1", Vector({1, 0})}}, "a");
        ADD_FAILURE() << "stored";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.message(), "refused");
    }
    EXPECT_EQ(library.value("SELECT count(*) FROM embeddings"), "0");
}

// With no vectors at all there is no model to name.
TEST_F(StoredVectors, NamesTheWidestModel) {
    EXPECT_EQ(library.store.widestEmbeddingModel(), std::nullopt);
    fill(10);
    std::vector<HistoryStore::StoredVector> ten, three;
    for (int i = 0; i < 10; ++i) ten.push_back({"m" + std::to_string(i), Vector({1, 0})});
    three.assign(ten.begin(), ten.begin() + 3);
    // "b" is saved first with three rows and "a" later with ten. So the model with more rows wins,
    // not the first saved.
    library.store.saveEmbeddings(three, "b");
    library.store.saveEmbeddings(ten, "a");
    EXPECT_EQ(library.store.widestEmbeddingModel(), "a");
}

TEST_F(StoredVectors, ReturnsVectorsAsStored) {
    fill(1);
    // Inserted by hand, bypassing saveEmbeddings; the values come back unchanged, with no
    // normalising on read.
    library.database.exec("INSERT INTO embeddings VALUES ('m0', 'a', x'00400000')");  // (2, 0), not unit length
    const auto stored = library.store.embeddings("a");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, "m0");
    EXPECT_EQ(stored[0].vector.values(), (std::vector<float>{2, 0}));
}
