/*
 * Keeps decoded thumbnails in a least-recently-used cache. order_ is a list with the most recent
 * entry at the front, and entries_ maps each name to its list node, so image() and keep() move or
 * insert without searching; totalCost_ holds the summed cost. fetch() collects callers per name in
 * waiting_ and starts one background decode per name. fetched() then stores the result, emits kept
 * and calls every waiting caller.
 */
#include "app/views/pictures/thumbnail_cache.h"

#include "app/views/pictures/picture_work.h"
#include "app/views/pictures/stored_picture.h"

#include <QPointer>

#include <limits>

namespace quillory {

ThumbnailCache& ThumbnailCache::shared() {
    // Allocated once and never deleted here, so it outlives the widgets that use it.
    static ThumbnailCache* cache = new ThumbnailCache;
    return *cache;
}

std::optional<std::int64_t> ThumbnailCache::cost(const QImage& image) {
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    if (width <= 0 || height <= 0) return std::int64_t{0};
    // Checks width*height*4 against the 64-bit maximum by division before multiplying, so the
    // product cannot overflow; e.g. 220×124 costs 109,120.
    if (width > std::numeric_limits<std::int64_t>::max() / 4 / height) return std::nullopt;
    return width * height * 4;
}

QString ThumbnailCache::key(const std::filesystem::path& url) {
    return QString::fromStdString(url.filename().string());
}

std::optional<QImage> ThumbnailCache::image(const QString& name) {
    const auto found = entries_.constFind(name);
    if (found == entries_.constEnd()) return std::nullopt;
    // splice relinks the node to the front without copying, so the iterator stored in entries_
    // stays valid.
    order_.splice(order_.begin(), order_, *found);
    return (*found)->image;
}

void ThumbnailCache::keep(const QImage& image, const QString& name) {
    if (image.isNull()) return;
    const std::optional<std::int64_t> price = cost(image);
    if (!price || *price > costLimit) return;
    // A replaced entry's cost is removed before the new one is added, so totalCost_ stays the sum
    // of the listed costs.
    if (const auto old = entries_.find(name); old != entries_.end()) {
        totalCost_ -= (*old)->cost;
        order_.erase(*old);
        entries_.erase(old);
    }
    order_.push_front(Entry{name, image, *price});
    entries_.insert(name, order_.begin());
    totalCost_ += *price;
    evict();
}

void ThumbnailCache::evict() {
    // Drops from the back, the least recently used, until both limits hold; the entry just added
    // at the front goes last.
    while (!order_.empty() && (static_cast<int>(order_.size()) > countLimit || totalCost_ > costLimit)) {
        const Entry& oldest = order_.back();
        totalCost_ -= oldest.cost;
        entries_.remove(oldest.name);
        order_.pop_back();
    }
}

void ThumbnailCache::fetch(const std::filesystem::path& url, const std::optional<ImageVault>& vault,
                           const QObject* context, std::function<void(std::optional<QImage>)> done) {
    const QString name = key(url);
    // started is read before operator[] inserts an empty caller list for the name.
    const bool started = waiting_.contains(name);
    auto& callers = waiting_[name];
    if (done) {
        QPointer<const QObject> requester(context);
        const bool watched = context != nullptr;
        callers.push_back([requester, watched, done = std::move(done)](std::optional<QImage> image) {
            // An unwatched caller always gets the answer; a watched one gets it only while its
            // QPointer still points to the live context.
            if (!watched || requester) done(std::move(image));
        });
    }
    if (started) return;
    PictureWork::run(
        PictureWork::Priority::thumbnail, [url, vault] { return StoredPicture::readScaled(url, vault, longestSide); },
        [name](std::optional<QImage> image) { shared().fetched(name, std::move(image)); });
}

void ThumbnailCache::fetched(const QString& name, std::optional<QImage> image) {
    // take removes the waiting list before the callbacks run, so a callback that fetches the same
    // name starts a new decode.
    const auto callers = waiting_.take(name);
    if (image) {
        keep(*image, name);
        Q_EMIT kept(name);
    }
    for (const auto& call : callers) call(image);
}

}  // namespace quillory
