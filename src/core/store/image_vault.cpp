#include "core/store/image_vault.h"

#include "core/store/store_error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

namespace {

constexpr const char* cannotEncrypt = "The screenshot could not be encrypted.";

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

Context newContext() {
    Context context(EVP_CIPHER_CTX_new());
    if (!context) throw StoreError(cannotEncrypt);
    return context;
}

}  // namespace

ImageVault::~ImageVault() { OPENSSL_cleanse(key_.data(), key_.size()); }

const std::array<std::uint8_t, 4>& ImageVault::marker() {
    static const std::array<std::uint8_t, 4> bytes{'B', 'N', 'K', '1'};
    return bytes;
}

Bytes ImageVault::sealed(std::span<const std::uint8_t> bytes) const {
    Nonce nonce;
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) throw StoreError(cannotEncrypt);
    return sealedWithNonce(bytes, nonce);
}

Bytes ImageVault::sealedWithNonce(std::span<const std::uint8_t> bytes, const Nonce& nonce) const {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw StoreError(cannotEncrypt);
    Bytes out(overhead + bytes.size());
    std::copy(marker().begin(), marker().end(), out.begin());
    std::copy(nonce.begin(), nonce.end(), out.begin() + 4);
    std::uint8_t* cipher = out.data() + 4 + nonceSize;

    const Context context = newContext();
    int length = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key_.data(), nonce.data()) != 1 ||
        (!bytes.empty() && EVP_EncryptUpdate(context.get(), cipher, &length, bytes.data(),
                                             static_cast<int>(bytes.size())) != 1) ||
        EVP_EncryptFinal_ex(context.get(), cipher + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize,
                            out.data() + out.size() - tagSize) != 1) {
        throw StoreError(cannotEncrypt);
    }
    return out;
}

std::optional<Bytes> ImageVault::opened(std::span<const std::uint8_t> bytes) const {
    if (!isSealed(bytes)) return Bytes(bytes.begin(), bytes.end());
    if (bytes.size() < overhead || bytes.size() - overhead > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const std::uint8_t* nonce = bytes.data() + 4;
    const std::uint8_t* cipher = nonce + nonceSize;
    const std::size_t cipherSize = bytes.size() - overhead;
    Bytes tag(bytes.end() - tagSize, bytes.end());  // the ctrl call takes a mutable pointer
    Bytes plain(cipherSize);

    Context context(EVP_CIPHER_CTX_new());
    if (!context) return std::nullopt;
    int length = 0;
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key_.data(), nonce) != 1 ||
        (cipherSize > 0 && EVP_DecryptUpdate(context.get(), plain.data(), &length, cipher,
                                             static_cast<int>(cipherSize)) != 1) ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plain.data() + length, &length) != 1) {
        // Nothing of an unauthenticated plaintext may leave here.
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

bool ImageVault::isSealed(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= marker().size() && std::equal(marker().begin(), marker().end(), bytes.begin());
}

std::optional<Bytes> ImageVault::picture(const std::filesystem::path& at,
                                         const std::optional<ImageVault>& vault) {
    std::optional<Bytes> bytes = readFileBytes(at);
    if (!bytes || !vault) return bytes;
    return vault->opened(*bytes);
}

std::optional<Bytes> readFileBytes(const std::filesystem::path& path, std::size_t limit) {
    return readFileBytesAt(AT_FDCWD, path.string(), limit);
}

std::optional<Bytes> readFileBytesAt(int folder, const std::string& name, std::size_t limit) {
    // Whatever lies in the folder is read as it is: a link is not followed (to a device that
    // never ends, or to a file outside the library), and a FIFO or device neither blocks the
    // open nor gets read.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) > limit) {
        ::close(fd);
        return std::nullopt;
    }
    // At most the size seen: a file that grows meanwhile is cut there, never read without end.
    Bytes bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

}  // namespace quillory
