// Loading the picture key from the desktop's key store, or making and storing it on first use.
#pragma once

#include "core/store/image_vault.h"
#include "core/store/store_error.h"

#include <optional>
#include <string>

namespace quillory {

// A store of secrets keyed by (service, account). The platform provides the Secret Service
// one; tests fake every outcome.
//
// Threads: read() and add() block, possibly for as long as the desktop shows an unlock
// prompt, so they run on a worker thread, never the GUI thread; one call at a time.
// cancel() may be called from any thread, also while a call is waiting.
class KeyStore {
public:
    enum class Status {
        found,       // read: the item and its secret
        noSuchItem,  // read: nothing matches anywhere
        itemExists,  // add: an item matches already; read: one matches but will not give its secret
        added,       // add: stored
        failed,      // anything else; `reason` says what
        cancelled,   // cancel() was called
    };
    struct Result {
        Result(Status status = Status::failed, Bytes secret = {}, int code = 0, std::string reason = {})
            : status(status), secret(std::move(secret)), code(code), reason(std::move(reason)) {}

        Status status;
        Bytes secret;        // for found
        int code;            // for failed; see the implementation's codes
        std::string reason;  // for failed: a sentence for the owner, empty when there is none
    };

    virtual ~KeyStore() = default;
    // Looks for a matching item in every collection, unlocking where it must. When several
    // match, the one stored first.
    virtual Result read(const std::string& service, const std::string& account) = 0;
    // Stores a new item; never replaces one that exists.
    virtual Result add(const std::string& service, const std::string& account, const Bytes& secret) = 0;
    // Ends a call in progress, and every later one, with Status::cancelled (the application
    // is quitting). A store that cannot be interrupted ignores it.
    virtual void cancel() {}
};

// Loading stopped because KeyStore::cancel() was called: no message for the owner.
class KeyLoadCancelled : public StoreError {
public:
    KeyLoadCancelled() : StoreError("Loading the encryption key was cancelled.") {}
};

namespace VaultKey {

// The 256-bit picture key stored under (service, account): read when it exists, else made at
// random and added. Two processes that both find none and both add end up with the one
// stored first. Throws StoreError with a message for the owner (KeyLoadCancelled once the
// store is cancelled); never overwrites an item. Blocks: see KeyStore.
ImageVault::Key load(const std::string& service, const std::string& account, KeyStore& store);

// Looks the key up: none when no item exists. Throws StoreError.
std::optional<ImageVault::Key> read(const std::string& service, const std::string& account,
                                    KeyStore& store);

}  // namespace VaultKey

}  // namespace quillory
