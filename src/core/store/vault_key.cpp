#include "core/store/vault_key.h"

#include "core/store/store_error.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>

namespace quillory {

namespace {

std::string wrongSize(const std::string& service) {
    return "The keychain's encryption key is the wrong size, so saved screenshots from before now "
           "cannot be opened. Remove the \"" + service + "\" item to start again.";
}

struct Secret {
    Bytes bytes;
    ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

}  // namespace

namespace VaultKey {

std::optional<ImageVault::Key> read(const std::string& service, const std::string& account,
                                    KeyStore& store) {
    KeyStore::Result result = store.read(service, account);
    const Secret secret{std::move(result.secret)};
    switch (result.status) {
    case KeyStore::Status::found: {
        if (secret.bytes.size() != ImageVault::keySize) throw StoreError(wrongSize(service));
        ImageVault::Key key;
        std::copy(secret.bytes.begin(), secret.bytes.end(), key.begin());
        return key;
    }
    case KeyStore::Status::noSuchItem:
        return std::nullopt;
    case KeyStore::Status::itemExists:
        throw StoreError("The keychain holds an encryption key it will not return.");
    default:
        throw StoreError("The keychain would not give up the encryption key (" +
                         std::to_string(result.code) + ").");
    }
}

ImageVault::Key load(const std::string& service, const std::string& account, KeyStore& store) {
    if (auto key = read(service, account, store)) return *key;

    Secret fresh{Bytes(ImageVault::keySize)};
    if (RAND_bytes(fresh.bytes.data(), static_cast<int>(fresh.bytes.size())) != 1) {
        throw StoreError("The encryption key could not be made.");
    }
    const KeyStore::Result added = store.add(service, account, fresh.bytes);
    switch (added.status) {
    case KeyStore::Status::added: {
        ImageVault::Key key;
        std::copy(fresh.bytes.begin(), fresh.bytes.end(), key.begin());
        return key;
    }
    case KeyStore::Status::itemExists:
        // Someone stored one meanwhile: theirs wins, ours is dropped.
        if (auto key = read(service, account, store)) return *key;
        throw StoreError("The keychain holds an encryption key it will not return.");
    default:
        throw StoreError("The keychain would not keep the encryption key (" +
                         std::to_string(added.code) + ").");
    }
}

}  // namespace VaultKey

}  // namespace quillory
