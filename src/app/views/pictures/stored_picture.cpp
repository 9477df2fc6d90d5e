/*
 * Turns a stored screenshot file into a QImage ready to draw, or says why it cannot. readTelling
 * reads the bytes, tells an absent file from something foreign under the name, opens sealed bytes
 * with the vault and decodes; read keeps only the image. decodeWith serves full and scaled reads:
 * it asks the reader for a reduced size when the header gives one, shrinks afterwards otherwise,
 * and converts to a layout the painter draws directly. load and loadTelling run these reads as
 * picture-priority jobs and answer only while the requester still lives.
 */
#include "app/views/pictures/stored_picture.h"

#include "app/views/pictures/picture_work.h"
#include "core/store/history_store.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPointer>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace quillory::StoredPicture {
namespace {

// Pictures are drawn again and again: keep them in a layout the painter blends without
// converting first.
QImage forDrawing(QImage image) {
    // The two drawing layouts pass as they are; any other format is converted once, to
    // premultiplied ARGB32 when it has alpha, else to RGB32.
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    }
}

// `full` shrunk so that its longer side is `longestSide`, its shape kept; unchanged when it
// is no larger already.
QSize shrunk(const QSize& full, int longestSide) {
    // For example, 3000 by 2000 with longestSide 400 gives scale 400/3000 and 400 by 267 (266.67
    // rounded); no side is ever rounded down to 0.
    const int longer = std::max(full.width(), full.height());
    if (longer <= longestSide) return full;
    const double scale = static_cast<double>(longestSide) / longer;
    return QSize(std::max(1, static_cast<int>(std::lround(full.width() * scale))),
                 std::max(1, static_cast<int>(std::lround(full.height() * scale))));
}

std::optional<QImage> decodeWith(const Bytes& bytes, const std::optional<int>& longestSide) {
    if (bytes.empty()) return std::nullopt;
    // fromRawData does not copy, so the buffer and reader read straight from `bytes`, which the
    // caller keeps alive for this whole call.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    if (longestSide) {
        // The header gives the size; a decoder that cannot say decodes whole and is scaled below.
        const QSize full = reader.size();
        // Only a valid, non-empty header size is used; setScaledSize then lets the decoder produce
        // the smaller size itself.
        if (full.isValid() && !full.isEmpty()) reader.setScaledSize(shrunk(full, *longestSide));
    }
    QImage image = reader.read();
    // A null or empty result counts as no picture, which readTelling reports as notAPicture.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    if (longestSide) {
        const QSize wanted = shrunk(image.size(), *longestSide);
        // This catches a decoder that ignored the scaled size or a header that gave none; an image
        // already small enough is left as it is.
        if (wanted != image.size()) image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return forDrawing(std::move(image));
}

}  // namespace

std::optional<std::filesystem::path> url(const std::optional<std::filesystem::path>& imagesFolder,
                                         const std::string& filename) {
    // No folder, or a name that isPlainFileName rejects, gives no path.
    if (!imagesFolder || !HistoryStore::isPlainFileName(filename)) return std::nullopt;
    return *imagesFolder / filename;
}

std::optional<QImage> decode(const Bytes& bytes) { return decodeWith(bytes, std::nullopt); }

std::optional<QImage> decodeScaled(const Bytes& bytes, int longestSide) {
    // A longestSide below 1 is raised to 1, so shrunk always gets a positive target.
    return decodeWith(bytes, std::max(longestSide, 1));
}

std::optional<QImage> read(const std::filesystem::path& at, const std::optional<ImageVault>& vault) {
    return readTelling(at, vault).image;
}

Reading readTelling(const std::filesystem::path& at, const std::optional<ImageVault>& vault) {
    using Reason = PictureUnavailable::Reason;
    const auto decoded = [](const Bytes& bytes) {
        std::optional<QImage> image = decode(bytes);
        // The reason matters only without an image; with one it is left at missing.
        return Reading{image, image ? Reason::missing : Reason::notAPicture};
    };
    const std::optional<Bytes> bytes = readFileBytes(at);
    if (!bytes) {
        // Something is there, but no file Quillory writes: a link, a FIFO, a device, a folder,
        // or a file far larger than any screenshot.
        struct stat info {};
        // lstat does not follow links, so a link is foreign even if it points to a regular file;
        // if lstat fails, nothing is there and the reason stays missing.
        const bool foreign = ::lstat(at.c_str(), &info) == 0 &&
                             (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > pictureFileLimit);
        return {std::nullopt, foreign ? Reason::notAPicture : Reason::missing};
    }
    // Order matters: plain bytes are decoded at once, sealed ones without a vault are keyWithheld,
    // and a vault that cannot open them gives otherKey.
    if (!ImageVault::isSealed(*bytes)) return decoded(*bytes);
    if (!vault) return {std::nullopt, Reason::keyWithheld};
    const std::optional<Bytes> opened = vault->opened(*bytes);
    if (!opened) return {std::nullopt, Reason::otherKey};
    return decoded(*opened);
}

std::optional<QImage> readScaled(const std::filesystem::path& at, const std::optional<ImageVault>& vault,
                                 int longestSide) {
    const std::optional<Bytes> bytes = ImageVault::picture(at, vault);
    if (!bytes) return std::nullopt;
    return decodeScaled(*bytes, longestSide);
}

void load(const std::filesystem::path& at, const std::optional<ImageVault>& vault, const QObject* context,
          std::function<void(std::optional<QImage>)> done) {
    QPointer<const QObject> requester(context);
    PictureWork::run(
        PictureWork::Priority::picture, [at, vault] { return read(at, vault); },
        [requester, done = std::move(done)](std::optional<QImage> image) {
            // The QPointer turns null once the requester is destroyed, so a late answer is
            // dropped.
            if (requester) done(std::move(image));
        });
}

void loadTelling(const std::filesystem::path& at, const std::optional<ImageVault>& vault, const QObject* context,
                 std::function<void(Reading)> done) {
    QPointer<const QObject> requester(context);
    // The job hands back only the image; why there is none comes beside it.
    auto why = std::make_shared<std::atomic<PictureUnavailable::Reason>>(PictureUnavailable::Reason::missing);
    // The reason is stored on the decoding thread before the job returns and loaded on the GUI
    // thread; both lambdas hold the shared atomic, so it outlives whichever ends last.
    PictureWork::run(
        PictureWork::Priority::picture,
        [at, vault, why] {
            Reading reading = readTelling(at, vault);
            why->store(reading.unavailable);
            return std::move(reading.image);
        },
        [requester, why, done = std::move(done)](std::optional<QImage> image) {
            // The image comes from the job's result and the reason from the shared atomic,
            // rejoined into one Reading for `done`.
            if (requester) done(Reading{std::move(image), why->load()});
        });
}

}  // namespace quillory::StoredPicture
