// One stored screenshot file, sealed or plain, read and decoded. The builder makes the path
// itself (the store's images folder and the memory's file name) and hands over the model's
// vault, which is absent when the picture key could not be loaded and always in demo mode.
//
// No failure is reported: an unreadable file, a sealed file that cannot be opened (or is read
// without a vault) and bytes that are no picture all give no image, and the views show their
// own unavailable states.
#pragma once

#include "app/views/pictures/picture_unavailable.h"
#include "core/store/image_vault.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QObject;

namespace quillory::StoredPicture {

// The file of a memory's picture: the store's images folder followed by the memory's file
// name. None without a folder (no store) or when the name, read from the database, is not a
// plain file name that stays in the folder.
std::optional<std::filesystem::path> url(const std::optional<std::filesystem::path>& imagesFolder,
                                         const std::string& filename);

// The picture at full size. Blocks on the disk and the decoder: any thread but the GUI one.
std::optional<QImage> read(const std::filesystem::path& at, const std::optional<ImageVault>& vault);

// A full picture, or with none, why there is none: the file is there but sealed so that
// `vault` cannot open it (sealed under another key), or sealed while there is no key (the
// keyring gave none this time: never "another key"), or what lies under
// its name is no picture Quillory saved; such a picture was not moved.
struct Reading {
    std::optional<QImage> image;
    PictureUnavailable::Reason unavailable = PictureUnavailable::Reason::missing;
};
Reading readTelling(const std::filesystem::path& at, const std::optional<ImageVault>& vault);

// A scaled-down picture whose longer side is at most `longestSide` pixels (smaller pictures
// keep their size), decoded straight at that size: a JPEG is decoded at a fraction of its
// size, never whole. Any thread but the GUI one.
std::optional<QImage> readScaled(const std::filesystem::path& at, const std::optional<ImageVault>& vault,
                                 int longestSide);

// The same from bytes already read (and opened).
std::optional<QImage> decode(const Bytes& bytes);
std::optional<QImage> decodeScaled(const Bytes& bytes, int longestSide);

// Reads and decodes the full picture on a decoding thread, then calls `done` on the GUI thread
// with the result while `context` still lives; a result for a requester that has gone is
// dropped.
void load(const std::filesystem::path& at, const std::optional<ImageVault>& vault, const QObject* context,
          std::function<void(std::optional<QImage>)> done);
// The same, telling with no picture whether it is sealed against this key.
void loadTelling(const std::filesystem::path& at, const std::optional<ImageVault>& vault, const QObject* context,
                 std::function<void(Reading)> done);

}  // namespace quillory::StoredPicture
