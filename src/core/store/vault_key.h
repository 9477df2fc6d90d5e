// Loading the picture key from the desktop's key store, or making and storing it on first use.
#pragma once

#include "core/store/image_vault.h"

#include <optional>
#include <string>

namespace quillory {

// A store of secrets keyed by (service, account). The platform provides the Secret Service
// one; tests fake every outcome.
class KeyStore {
public:
    enum class Status {
        found,       // read: the item and its secret
        noSuchItem,  // read: nothing matches anywhere
        itemExists,  // add: an item matches already; read: one matches but will not give its secret
        added,       // add: stored
        failed,      // anything else; `code` tells what
    };
    struct Result {
        Status status = Status::failed;
        Bytes secret;  // for found
        int code = 0;  // for failed; see the implementation's codes
    };

    virtual ~KeyStore() = default;
    // Looks for a matching item in every collection, unlocking where it must.
    virtual Result read(const std::string& service, const std::string& account) = 0;
    // Stores a new item; never replaces one that exists.
    virtual Result add(const std::string& service, const std::string& account, const Bytes& secret) = 0;
};

namespace VaultKey {

// The 256-bit picture key stored under (service, account): read when it exists, else made at
// random and added. Throws StoreError with a message for the owner; never overwrites an item.
ImageVault::Key load(const std::string& service, const std::string& account, KeyStore& store);

// Looks the key up: none when no item exists. Throws StoreError.
std::optional<ImageVault::Key> read(const std::string& service, const std::string& account,
                                    KeyStore& store);

}  // namespace VaultKey

}  // namespace quillory
