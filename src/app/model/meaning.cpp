#include "app/model/meaning.h"

#include "app/model/error_text.h"

#include "core/retrieval/meaningful.h"
#include "core/store/store_error.h"
#include "core/text/counts.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace quillory {

namespace {

// Screenshots embedded by one request of a library reading, and how long it may take.
constexpr int batchSize = 64;
constexpr double batchTimeout = 120;
// Characters of title and text embedded for one screenshot.
constexpr std::size_t textLimit = 1200;
// What a screenshot without legible text is embedded as in a library reading, so that it
// counts as read.
const std::string noLegibleText = "a screen with no legible text";

// A count as the owner's locale writes it.
QString count(std::int64_t number) { return QString::fromStdString(text::formattedCount(number)); }

QString stoppedAnswering(std::int64_t left) {
    return left == 1 ? Meaning::tr("Ollama stopped answering, so 1 screenshot is still unread.")
                     : Meaning::tr("Ollama stopped answering, so %1 screenshots are still unread.").arg(count(left));
}

// The server answered, but nothing of its answer can be indexed; `why`, when known, in brief.
QString couldNotBeUsed(std::int64_t left, const QString& why) {
    if (why.isEmpty()) {
        return left == 1 ? Meaning::tr("Ollama's answers could not be used, so 1 screenshot is still unread.")
                         : Meaning::tr("Ollama's answers could not be used, so %1 screenshots are still unread.")
                               .arg(count(left));
    }
    return left == 1
               ? Meaning::tr("Ollama's answers could not be used (%1), so 1 screenshot is still unread.").arg(why)
               : Meaning::tr("Ollama's answers could not be used (%1), so %2 screenshots are still unread.")
                     .arg(why, count(left));
}

// What is wrong with the lengths of `vectors` beside an index of vectors of `width` numbers (0
// while it holds none): vectors of different lengths cannot be compared, and one of no length
// says nothing. None when they fit.
std::optional<QString> misfit(const std::vector<Vector>& vectors, std::int64_t width) {
    if (vectors.empty()) return std::nullopt;
    const auto [shortest, longest] = std::minmax_element(
        vectors.begin(), vectors.end(), [](const Vector& a, const Vector& b) { return a.size() < b.size(); });
    const auto least = static_cast<std::int64_t>(shortest->size());
    const auto most = static_cast<std::int64_t>(longest->size());
    if (least == most && least > 0 && (width == 0 || least == width)) return std::nullopt;
    const QString lengths = least == most ? count(least) : Meaning::tr("%1 to %2").arg(count(least), count(most));
    if (width == 0) return Meaning::tr("vectors of %1 numbers").arg(lengths);
    return Meaning::tr("vectors of %1 numbers where this model's have %2").arg(lengths, count(width));
}

}  // namespace

VectorIndex Meaning::Vectors::stored(HistoryStore& store, const std::string& model) {
    VectorIndex index(VectorIndex::Precision::half);
    std::size_t rows = 0;
    store.forEachEmbedding(
        model, [&rows](std::size_t count) { rows = count; },
        [&index, &rows](std::string_view id, std::span<const std::uint8_t> data) {
            // The first readable row tells the width: all rows then go into one allocation.
            if (index.isEmpty() && !data.empty() && data.size() % 2 == 0) index.reserve(rows, data.size() / 2);
            index.add(std::string(id), data);
        });
    return index;
}

void Meaning::Vectors::replace(VectorIndex index) {
    std::lock_guard lock(mutex_);
    index_ = std::move(index);
}

void Meaning::Vectors::add(const std::vector<HistoryStore::StoredVector>& pairs) {
    std::lock_guard lock(mutex_);
    for (const auto& pair : pairs) index_.add(pair.id, pair.vector);
}

void Meaning::Vectors::remove(const std::unordered_set<std::string>& ids) {
    std::lock_guard lock(mutex_);
    index_.remove(ids);
}

void Meaning::Vectors::removeAll() {
    std::lock_guard lock(mutex_);
    index_.removeAll();
}

bool Meaning::Vectors::isEmpty() const {
    std::lock_guard lock(mutex_);
    return index_.isEmpty();
}

std::size_t Meaning::Vectors::count() const {
    std::lock_guard lock(mutex_);
    return index_.count();
}

std::int64_t Meaning::Vectors::dimensions() const {
    std::lock_guard lock(mutex_);
    return index_.dimensions();
}

std::vector<std::string> Meaning::Vectors::nearest(const Vector& vector, std::int64_t limit, float margin) const {
    std::vector<VectorIndex::Match> matches;
    {
        std::lock_guard lock(mutex_);
        matches = index_.nearest(vector, limit, floor, margin);
    }
    std::vector<std::string> ids;
    ids.reserve(matches.size());
    for (auto& match : matches) ids.push_back(std::move(match.id));
    return ids;
}

Meaning::Meaning(Worker& store, Worker& background, Ollama::Endpoint ollama, QObject* parent)
    : QObject(parent), store_(store), background_(background), ollama_(ollama) {}

Meaning::~Meaning() { work_.cancel(); }

void Meaning::start(std::shared_ptr<HistoryStore> store, QString model) {
    stop();
    if (model.isEmpty() || !store) return;
    ++epoch_;
    model_ = model.toStdString();
    setReading(true);
    setTrouble(std::nullopt);
    work_ = ModelTask::start(
        [this, store, name = model_](CancelToken token) { return readLibrary(store, name, token); });
}

void Meaning::stop() {
    work_.cancel();
    work_ = {};
    setReading(false);
}

QCoro::Task<> Meaning::unload() {
    stop();
    ++epoch_;
    model_.clear();
    const auto vectors = vectors_;
    const auto empty = [vectors] { vectors->removeAll(); };
    co_await vectorsWorker_.run(empty);
    setEmbedded(0);
    setTotal(0);
    setTrouble(std::nullopt);
}

// Loads the stored vectors, then embeds the screenshots still without one, newest first, a
// batch at a time. Every step after a suspension first checks that the reading still runs.
QCoro::Task<> Meaning::readLibrary(std::shared_ptr<HistoryStore> store, std::string model, CancelToken token) {
    try {
        // Vectors of a stray length (stored by an earlier build) would set the index's length
        // or be left out of it: their screenshots are read again instead. A library that takes
        // no writing (damaged) is still searched with what it holds.
        const auto load = [store, model] {
            try {
                store->removeStrayEmbeddings(model);
            } catch (const StoreError&) {
            }
            return std::make_shared<VectorIndex>(Vectors::stored(*store, model));
        };
        const std::shared_ptr<VectorIndex> loaded = co_await store_.run(load);
        if (token.isCancelled()) co_return;
        const auto vectors = vectors_;
        const auto replace = [vectors, loaded] { vectors->replace(std::move(*loaded)); };
        co_await vectorsWorker_.run(replace);

        const auto count = [store, model] { return store->embeddingProgress(model); };
        const HistoryStore::EmbeddingProgress progress = co_await store_.run(count);
        if (token.isCancelled()) co_return;
        setEmbedded(progress.embedded);
        setTotal(progress.total);

        const Ollama ollama(ollama_);
        std::optional<std::string> previousFirst;
        for (;;) {
            if (token.isCancelled()) co_return;
            const auto unread = [store, model] { return store->withoutEmbedding(model, batchSize); };
            const std::vector<HistoryStore::ToEmbed> batch = co_await store_.run(unread);
            if (token.isCancelled()) co_return;
            if (batch.empty()) {
                setReading(false);
                co_return;
            }
            // A store that never keeps the vectors would hand the same screenshots back forever.
            if (previousFirst && *previousFirst == batch.front().id) {
                stopWith(tr("Reading stopped: the same screenshots kept coming back unread."));
                co_return;
            }

            std::vector<std::string> texts;
            texts.reserve(batch.size());
            for (const auto& item : batch) {
                std::string text = Meaningful::text(item.title, item.text, textLimit);
                texts.push_back(text.empty() ? noLegibleText : std::move(text));
            }
            const auto embed = [ollama, texts, model] { return ollama.embedding(texts, model, batchTimeout); };
            const Ollama::Embedding answered = co_await background_.run(embed);
            if (token.isCancelled()) co_return;
            // The counts are the indexer's own and may disagree with the store's.
            const std::int64_t left = std::max<std::int64_t>(0, total_ - embedded_);
            switch (answered.trouble) {
            case Ollama::Embedding::Trouble::none: break;
            case Ollama::Embedding::Trouble::notAnswering: stopWith(stoppedAnswering(left)); co_return;
            case Ollama::Embedding::Trouble::refused:
            case Ollama::Embedding::Trouble::unusable:
                stopWith(couldNotBeUsed(left, QString::fromStdString(answered.serverSays)));
                co_return;
            }
            const auto widthOfIndex = [vectors] { return vectors->dimensions(); };
            const std::int64_t width = co_await vectorsWorker_.run(widthOfIndex);
            if (token.isCancelled()) co_return;
            if (const std::optional<QString> why = misfit(answered.vectors, width)) {
                stopWith(couldNotBeUsed(left, *why));
                co_return;
            }

            auto pairs = std::make_shared<std::vector<HistoryStore::StoredVector>>();
            const std::size_t paired = std::min(batch.size(), answered.vectors.size());
            pairs->reserve(paired);
            for (std::size_t i = 0; i < paired; ++i) pairs->push_back({batch[i].id, answered.vectors[i]});
            const auto save = [store, pairs, model] { store->saveEmbeddings(*pairs, model); };
            co_await store_.run(save);
            if (token.isCancelled()) co_return;
            const auto add = [vectors, pairs] { vectors->add(*pairs); };
            co_await vectorsWorker_.run(add);
            setEmbedded(embedded_ + static_cast<std::int64_t>(paired));

            if (token.isCancelled()) co_return;
            previousFirst = batch.front().id;
        }
    } catch (const std::exception& error) {
        if (!token.isCancelled()) stopWith(described(error));
    }
}

void Meaning::stopWith(const QString& trouble) {
    setTrouble(trouble);
    setReading(false);
}

QCoro::Task<> Meaning::read(Memory memory, std::shared_ptr<HistoryStore> store, QString model) {
    if (model.isEmpty() || !store) co_return;
    // An indexer that holds nothing ignores single screenshots.
    if (embedded_ < 1 && !isReading_) co_return;
    const std::string name = model.toStdString();
    // Another model's vector would be compared with this index's as if they were alike.
    if (name != model_) co_return;
    const std::uint64_t epoch = epoch_;

    const auto embed = [ollama = Ollama(ollama_), text = Meaningful::text(memory.title, memory.text, textLimit), name] {
        return ollama.embed({text}, name, batchTimeout);
    };
    const std::optional<std::vector<Vector>> vectors = co_await background_.run(embed);
    if (!vectors || vectors->empty()) co_return;
    // A vector the index cannot compare with its others finds nothing and is never found.
    const auto widthOfIndex = [index = vectors_] { return index->dimensions(); };
    const std::int64_t width = co_await vectorsWorker_.run(widthOfIndex);
    if (misfit({vectors->front()}, width)) co_return;

    auto pairs = std::make_shared<std::vector<HistoryStore::StoredVector>>();
    pairs->push_back({memory.id, vectors->front()});
    const auto save = [store, pairs, name] { store->saveEmbeddings(*pairs, name); };
    try {
        co_await store_.run(save);
    } catch (const std::exception&) {
        // Indexed all the same: it is found until the next start, which reads stored vectors.
    }
    // Unloaded or started again meanwhile: the vector is stored, but this index is gone.
    if (epoch != epoch_ || name != model_) co_return;
    const auto index = vectors_;
    const auto add = [index, pairs] { index->add(*pairs); };
    co_await vectorsWorker_.run(add);
    setEmbedded(embedded_ + 1);
    setTotal(total_ + 1);
}

QCoro::Task<> Meaning::forget(std::set<std::string> ids) {
    if (ids.empty()) co_return;
    const std::uint64_t epoch = epoch_;
    const auto vectors = vectors_;
    const auto remove = [vectors, gone = std::unordered_set<std::string>(ids.begin(), ids.end())] {
        vectors->remove(gone);
    };
    co_await vectorsWorker_.run(remove);
    // A start meanwhile counts afresh from the store, an unload has zeroed the counts.
    if (epoch != epoch_) co_return;
    setEmbedded(std::max<std::int64_t>(0, embedded_ - static_cast<std::int64_t>(ids.size())));
}

QCoro::Task<bool> Meaning::isIndexEmpty() {
    const auto vectors = vectors_;
    const auto empty = [vectors] { return vectors->isEmpty(); };
    const bool isEmpty = co_await vectorsWorker_.run(empty);
    co_return isEmpty;
}

QCoro::Task<std::vector<std::string>> Meaning::nearest(Vector vector, int limit, float margin) {
    const auto vectors = vectors_;
    const auto search = [vectors, vector = std::move(vector), limit, margin] {
        return vectors->nearest(vector, limit, margin);
    };
    std::vector<std::string> ids = co_await vectorsWorker_.run(search);
    co_return ids;
}

void Meaning::setEmbedded(std::int64_t embedded) {
    if (embedded_ == embedded) return;
    embedded_ = embedded;
    Q_EMIT embeddedChanged();
    Q_EMIT changed();
}

void Meaning::setTotal(std::int64_t total) {
    if (total_ == total) return;
    total_ = total;
    Q_EMIT totalChanged();
    Q_EMIT changed();
}

void Meaning::setReading(bool reading) {
    if (isReading_ == reading) return;
    isReading_ = reading;
    Q_EMIT isReadingChanged();
    Q_EMIT changed();
}

void Meaning::setTrouble(const std::optional<QString>& trouble) {
    if (trouble_ == trouble) return;
    trouble_ = trouble;
    Q_EMIT troubleChanged();
    Q_EMIT changed();
}

}  // namespace quillory
