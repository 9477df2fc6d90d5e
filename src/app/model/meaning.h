// The meaning indexer: for the embedding model chosen in the settings, an in-memory index of
// the library's vectors, read in the background (stored vectors first, then the screenshots
// without one, embedded by the local Ollama server) and searched for the nearest screenshots.
#pragma once

#include "app/model/worker.h"
#include "core/ollama/ollama.h"
#include "core/store/history_store.h"
#include "core/store/memory.h"
#include "core/store/vector.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillory {

class Meaning : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::int64_t embedded READ embedded NOTIFY embeddedChanged)
    Q_PROPERTY(std::int64_t total READ total NOTIFY totalChanged)
    Q_PROPERTY(bool isReading READ isReading NOTIFY isReadingChanged)
    Q_PROPERTY(std::optional<QString> trouble READ trouble NOTIFY troubleChanged)

public:
    // Store work runs on `store`, embedding requests and index searches on `background`.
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

Q_SIGNALS:
    void embeddedChanged();
    void totalChanged();
    void isReadingChanged();
    void troubleChanged();
    // After any of the above.
    void changed();

private:
    Worker& store_;
    Worker& background_;
    Ollama::Endpoint ollama_;
    std::int64_t embedded_ = 0;
    std::int64_t total_ = 0;
    bool isReading_ = false;
    std::optional<QString> trouble_;
};

}  // namespace quillory
