// The desktop's key store: items of the Secret Service (GNOME Keyring, KWallet) with the
// attributes "service" and "account" and the raw secret bytes.
//
// Threads: as KeyStore says. Each call talks to the service synchronously on the calling
// thread (libsecret runs its own loop there), so it may block on an unlock prompt; cancel()
// from another thread ends it.
#pragma once

#include "core/store/vault_key.h"

#include <memory>

namespace quillory {

class SecretServiceKeyStore : public KeyStore {
public:
    // Codes of failed results; each comes with a sentence for the owner.
    enum Code : int {
        unreachable = 1,      // no Secret Service on the session bus
        searchFailed = 2,     // the service would not search its items
        noCollection = 3,     // no default collection to add to
        collectionLocked = 4, // the default collection stays locked
        notStored = 5,        // the service refused the new item
    };

    SecretServiceKeyStore();
    ~SecretServiceKeyStore() override;

    // Searches every collection, unlocking locked matches where the service lets it (a
    // prompt on a desktop); of the matches whose secret comes back, the one stored first
    // (the oldest, then the lowest item path). A match that stays locked reads as itemExists.
    Result read(const std::string& service, const std::string& account) override;
    // Adds to the default collection, never when any collection holds a match already,
    // and without the service's replace option. When, once stored, the search finds an
    // item stored before ours (another process was adding at the same time), ours is
    // deleted again and the result is itemExists.
    Result add(const std::string& service, const std::string& account, const Bytes& secret) override;
    void cancel() override;

private:
    struct Cancellable;
    std::unique_ptr<Cancellable> cancellable_;
};

}  // namespace quillory
