// The desktop's key store: items of the Secret Service (gnome-keyring, KWallet) with the
// attributes "service" and "account" and the raw secret bytes.
#pragma once

#include "core/store/vault_key.h"

namespace quillory {

class SecretServiceKeyStore : public KeyStore {
public:
    // Codes of failed results.
    enum Code : int {
        unreachable = 1,      // no Secret Service on the session bus
        searchFailed = 2,     // the service would not search its items
        noCollection = 3,     // no default collection to add to
        collectionLocked = 4, // the default collection stays locked
        notStored = 5,        // the service refused the new item
    };

    // Searches every collection, unlocking locked matches where the service lets it (a
    // prompt on a desktop); picks the oldest match whose secret comes back. A match that
    // stays locked reads as itemExists.
    Result read(const std::string& service, const std::string& account) override;
    // Adds to the default collection, never when any collection holds a match already,
    // and without the service's replace option.
    Result add(const std::string& service, const std::string& account, const Bytes& secret) override;
};

}  // namespace quillory
