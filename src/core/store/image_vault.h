// The key that seals picture files, and the sealed picture format:
//   "BNK1" | 12-byte nonce | ciphertext (as long as the JPEG) | 16-byte tag
// AES-256-GCM without additional data; bytes 4 onward are the combined form of a GCM box.
// A file that does not begin with the marker is a plain JPEG.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillory {

using Bytes = std::vector<std::uint8_t>;

class ImageVault {
public:
    static constexpr std::size_t keySize = 32;
    static constexpr std::size_t nonceSize = 12;
    static constexpr std::size_t tagSize = 16;
    // What sealing adds to a file: marker, nonce and tag.
    static constexpr std::size_t overhead = 4 + nonceSize + tagSize;

    using Key = std::array<std::uint8_t, keySize>;
    using Nonce = std::array<std::uint8_t, nonceSize>;

    explicit ImageVault(const Key& key) : key_(key) {}
    ~ImageVault();
    ImageVault(const ImageVault&) = default;
    ImageVault& operator=(const ImageVault&) = default;

    const Key& key() const { return key_; }

    // "BNK1".
    static const std::array<std::uint8_t, 4>& marker();

    // The sealed file of `bytes` under a fresh random nonce. Throws StoreError.
    Bytes sealed(std::span<const std::uint8_t> bytes) const;
    // The same with a given nonce. Only for checks against known answers: a nonce must never
    // be used twice under one key.
    Bytes sealedWithNonce(std::span<const std::uint8_t> bytes, const Nonce& nonce) const;

    // Unmarked bytes come back unchanged; marked ones opened, or none when they are too short
    // or fail authentication (another key, altered bytes). Never throws.
    std::optional<Bytes> opened(std::span<const std::uint8_t> bytes) const;

    // Whether the bytes begin with the marker.
    static bool isSealed(std::span<const std::uint8_t> bytes);

    // A picture file's JPEG bytes: none when the file cannot be read; without a vault the
    // bytes as read (sealed or not); with one, opened.
    static std::optional<Bytes> picture(const std::filesystem::path& at,
                                        const std::optional<ImageVault>& vault);

private:
    Key key_;
};

// Picture files larger than this are not read: a screenshot, even of a very large display,
// is far smaller.
inline constexpr std::size_t pictureFileLimit = std::size_t{128} << 20;

// The whole content of a regular file of at most `limit` bytes; none when it cannot be opened
// or read, is a link, a folder, a FIFO or a device, or is larger.
std::optional<Bytes> readFileBytes(const std::filesystem::path& path, std::size_t limit = pictureFileLimit);
// The same for the entry `name` of an open folder.
std::optional<Bytes> readFileBytesAt(int folder, const std::string& name, std::size_t limit = pictureFileLimit);

}  // namespace quillory
