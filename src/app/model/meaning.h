// The meaning indexer: for the embedding model chosen in the settings, an in-memory index of
// the library's vectors, read in the background (stored vectors first, then the screenshots
// without one, embedded by the local Ollama server) and searched for the nearest screenshots.
//
// It lives on the GUI thread. The index itself (Vectors) is touched only on the indexer's own
// worker thread, one job at a time in the order they were asked for, so a search never holds
// the GUI thread and an emptying is never overtaken by an addition asked for before it.
// Its workers must outlive it.
#pragma once

#include "app/model/model_task.h"
#include "app/model/worker.h"
#include "core/ollama/ollama.h"
#include "core/retrieval/vector_index.h"
#include "core/store/history_store.h"
#include "core/store/memory.h"
#include "core/store/vector.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillory {

class Meaning : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::int64_t embedded READ embedded NOTIFY embeddedChanged)
    Q_PROPERTY(std::int64_t total READ total NOTIFY totalChanged)
    Q_PROPERTY(bool isReading READ isReading NOTIFY isReadingChanged)
    Q_PROPERTY(std::optional<QString> trouble READ trouble NOTIFY troubleChanged)

public:
    // The index of one embedding model's vectors. Rows are kept as binary16, the form the
    // store keeps them in: half the memory of floats (about 150 MB for 100,000 vectors of 768
    // components) and the same scores. Safe from any thread: one mutex guards the index.
    class Vectors {
    public:
        // Neighbours less similar than this are never answered.
        static constexpr float floor = 0.3f;

        // Every stored vector of `model` as a half index, read in one pass without a copy per
        // row. Throws what the store throws.
        static VectorIndex stored(HistoryStore& store, const std::string& model);

        // Puts `index` in place of the one held.
        void replace(VectorIndex index);
        void add(const std::vector<HistoryStore::StoredVector>& pairs);
        void remove(const std::unordered_set<std::string>& ids);
        void removeAll();
        bool isEmpty() const;
        std::size_t count() const;
        // The length of every vector held; 0 while none is.
        std::int64_t dimensions() const;
        // The ids nearest to `vector`, most similar first, at least `floor` similar, within
        // `margin` of the best and at most `limit` of them.
        std::vector<std::string> nearest(const Vector& vector, std::int64_t limit, float margin) const;

    private:
        mutable std::mutex mutex_;
        VectorIndex index_{VectorIndex::Precision::half};
    };

    // Store work runs on `store`, embedding requests on `background`.
    Meaning(Worker& store, Worker& background, Ollama::Endpoint ollama, QObject* parent = nullptr);
    ~Meaning() override;

    // Screenshots with a vector of the model, as counted by the indexer.
    std::int64_t embedded() const { return embedded_; }
    // Screenshots in the library, as counted by the indexer.
    std::int64_t total() const { return total_; }
    bool isReading() const { return isReading_; }
    // Why the last library reading stopped early.
    const std::optional<QString>& trouble() const { return trouble_; }
    // total above 0 and every screenshot read.
    bool isComplete() const { return total_ > 0 && embedded_ >= total_; }

    // Stops any reading, then reads the library for `model` when the name is not empty.
    void start(std::shared_ptr<HistoryStore> store, QString model);
    // Cancels the reading; the index, the counts and the trouble stay.
    void stop();
    // Stops, empties the index and zeroes the counts.
    QCoro::Task<> unload();
    // Embeds, stores and indexes one new screenshot.
    QCoro::Task<> read(Memory memory, std::shared_ptr<HistoryStore> store, QString model);
    // Drops ids from the index (screenshots deleted since they were indexed).
    QCoro::Task<> forget(std::set<std::string> ids);
    // Whether the index holds no vector.
    QCoro::Task<bool> isIndexEmpty();
    // The ids nearest to `vector`, most similar first, at least 0.3 similar and within
    // `margin` of the best.
    QCoro::Task<std::vector<std::string>> nearest(Vector vector, int limit, float margin);

    // Jobs on the index's worker whose end the GUI thread has not seen yet (tests settle on 0).
    int pending() const { return vectorsWorker_.pending(); }

Q_SIGNALS:
    void embeddedChanged();
    void totalChanged();
    void isReadingChanged();
    void troubleChanged();
    // After any of the above.
    void changed();

private:
    QCoro::Task<> readLibrary(std::shared_ptr<HistoryStore> store, std::string model, CancelToken token);
    // Ends a library reading early with `trouble`.
    void stopWith(const QString& trouble);

    void setEmbedded(std::int64_t embedded);
    void setTotal(std::int64_t total);
    void setReading(bool reading);
    void setTrouble(const std::optional<QString>& trouble);

    Worker& store_;
    Worker& background_;
    Ollama::Endpoint ollama_;
    std::int64_t embedded_ = 0;
    std::int64_t total_ = 0;
    bool isReading_ = false;
    std::optional<QString> trouble_;
    // The one library reading.
    ModelTask work_;
    // Raised by every start and unload: a single read that sees another value after a
    // suspension belongs to an index that is gone, and drops its vector.
    std::uint64_t epoch_ = 0;
    // The model whose vectors the index holds; empty before the first reading and after
    // unloading.
    std::string model_;
    std::shared_ptr<Vectors> vectors_ = std::make_shared<Vectors>();
    // Last: destroyed first, so its queued jobs end while the rest is still here. Searches
    // are what the owner waits for: they run at the interface's priority.
    Worker vectorsWorker_{1, WorkerPool::Priority::interactive};
};

}  // namespace quillory
