// The one cache of thumbnails that every thumbnail shares: from a picture's file name (the
// memory's UUID followed by ".jpg") to its scaled-down picture, at most 500 entries and
// 32 MiB, an entry costing its width times its height times 4. The least recently used
// entries go first once either limit is passed.
//
// A thumbnail decoded for a requester that has gone still enters the cache, so that the next
// one for that file shows at once. Failures are not remembered: the next request tries again.
// GUI thread only; decoding runs on the picture threads.
#pragma once

#include "core/store/image_vault.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <vector>

namespace quillory {

class ThumbnailCache : public QObject {
    Q_OBJECT

public:
    static constexpr int countLimit = 500;
    static constexpr std::int64_t costLimit = 33'554'432;
    // The longer side of a thumbnail in pixels (= logical pixels: drawn at 1 pixel per point).
    static constexpr int longestSide = 220;

    // The one cache, made on first use and kept for the life of the process.
    static ThumbnailCache& shared();

    // An entry's cost: width times height times 4; none when that does not fit a 64-bit count.
    static std::optional<std::int64_t> cost(const QImage& image);
    // The cache key of a picture file: its file name, whatever its folder.
    static QString key(const std::filesystem::path& url);

    // The image kept under `name`, which then counts as just used.
    std::optional<QImage> image(const QString& name);
    // Keeps `image` under `name` with its cost, replacing an entry of that name. A null image,
    // or one that costs more than the whole cache may hold, is not kept.
    void keep(const QImage& image, const QString& name);

    // Decodes the thumbnail of `url` (once, however many ask while it is being decoded), keeps
    // it, announces kept() and calls `done` with it on the GUI thread while `context` lives;
    // after a failure `done` gets none and nothing is kept.
    void fetch(const std::filesystem::path& url, const std::optional<ImageVault>& vault,
               const QObject* context = nullptr, std::function<void(std::optional<QImage>)> done = {});
    // Whether the file name is being decoded now.
    bool isFetching(const QString& name) const { return waiting_.contains(name); }

    int count() const { return static_cast<int>(order_.size()); }
    std::int64_t totalCost() const { return totalCost_; }

Q_SIGNALS:
    // A thumbnail entered the cache: lists whose rows draw it repaint.
    void kept(const QString& name);

private:
    ThumbnailCache() = default;

    struct Entry {
        QString name;
        QImage image;
        std::int64_t cost = 0;
    };
    using Order = std::list<Entry>;

    void evict();
    void fetched(const QString& name, std::optional<QImage> image);

    Order order_;  // most recently used first
    QHash<QString, Order::iterator> entries_;
    std::int64_t totalCost_ = 0;
    QHash<QString, std::vector<std::function<void(std::optional<QImage>)>>> waiting_;
};

}  // namespace quillory
