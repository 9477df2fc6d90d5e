// Picture files for the picture views' tests: JPEG and PNG files written plain or sealed into
// a temporary folder, a picture key, and waiting for the decoding threads.
#pragma once

#include "app/views/pictures/picture_work.h"
#include "core/store/image_vault.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

// Readable QStrings and sizes in failure messages.

namespace quillory::testing {

inline ImageVault testVault(std::uint8_t seed = 7) {
    ImageVault::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + i);
    return ImageVault(key);
}

// A picture with a frame and a diagonal, so that a wrong scale or crop shows in snapshots.
inline QImage drawnPicture(int width, int height, QColor fill = QColor(70, 110, 160)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, std::max(1, width / 100)));
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.drawLine(0, 0, width, height);
    return image;
}

inline Bytes encoded(const QImage& image, const char* format = "JPG") {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return Bytes(data.begin(), data.end());
}

class PictureFiles {
public:
    // Writes `bytes` (sealed with `sealWith` when given) as `name` in the folder (or a
    // subfolder) and returns its path.
    std::filesystem::path write(const std::string& name, const Bytes& bytes,
                                const std::optional<ImageVault>& sealWith = std::nullopt,
                                const std::string& subfolder = "Images") {
        const std::filesystem::path folder = folder_.path() / subfolder;
        std::filesystem::create_directories(folder);
        const Bytes stored = sealWith ? sealWith->sealed(bytes) : bytes;
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
        return path;
    }
    std::filesystem::path jpeg(const std::string& name, int width, int height,
                               const std::optional<ImageVault>& sealWith = std::nullopt,
                               const std::string& subfolder = "Images") {
        return write(name, encoded(drawnPicture(width, height)), sealWith, subfolder);
    }
    std::filesystem::path images() const { return folder_.path() / "Images"; }
    const std::filesystem::path& root() const { return folder_.path(); }

private:
    TempFolder folder_;
};

// Runs the event loop until every picture job has delivered its result.
inline void settlePictures() {
    ASSERT_TRUE(spinUntil([] { return PictureWork::pending() == 0; })) << "picture decoding did not settle";
    QCoreApplication::processEvents();
}

}  // namespace quillory::testing
