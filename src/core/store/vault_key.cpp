#include "core/store/vault_key.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>

namespace quillory {

namespace {

std::string wrongSize(const std::string& service) {
    return "The keyring's encryption key is the wrong size, so saved screenshots from before now "
           "cannot be opened. Remove the \"" + service + "\" item to start again.";
}

const char* const willNotReturn = "The keyring holds an encryption key it will not return.";

// The sentence of a failed result: the store's own reason when it gives one.
std::string failure(const std::string& what, const KeyStore::Result& result) {
    if (result.reason.empty()) return what + ".";
    return what + ": " + result.reason;
}

struct Secret {
    Bytes bytes;
    ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

ImageVault::Key keyOf(const Bytes& bytes) {
    ImageVault::Key key;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

}  // namespace

namespace VaultKey {

std::optional<ImageVault::Key> read(const std::string& service, const std::string& account,
                                    KeyStore& store) {
    KeyStore::Result result = store.read(service, account);
    const Secret secret{std::move(result.secret)};
    switch (result.status) {
    case KeyStore::Status::found:
        if (secret.bytes.size() != ImageVault::keySize) throw StoreError(wrongSize(service));
        return keyOf(secret.bytes);
    case KeyStore::Status::noSuchItem:
        return std::nullopt;
    case KeyStore::Status::itemExists:
        throw StoreError(willNotReturn);
    case KeyStore::Status::cancelled:
        throw KeyLoadCancelled();
    default:
        throw StoreError(failure("The keyring would not give up the encryption key", result));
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
        // Another process may have found no key either and stored its own meanwhile: the
        // key stored first is the one every process uses. A failed look-up keeps ours.
        try {
            if (auto first = read(service, account, store)) return *first;
        } catch (const KeyLoadCancelled&) {
            throw;
        } catch (const StoreError&) {
        }
        return keyOf(fresh.bytes);
    }
    case KeyStore::Status::itemExists:
        // Someone stored one meanwhile: theirs wins, ours is dropped.
        if (auto key = read(service, account, store)) return *key;
        throw StoreError(willNotReturn);
    case KeyStore::Status::cancelled:
        throw KeyLoadCancelled();
    default:
        throw StoreError(failure("The keyring would not keep the encryption key", added));
    }
}

}  // namespace VaultKey

}  // namespace quillory
