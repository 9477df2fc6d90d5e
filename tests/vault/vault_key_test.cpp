/*
 * Tests VaultKey::load, which gets the vault key through the KeyStore interface. The fake store
 * answers each read with the next scripted result, records read keys and added secrets, and
 * returns one fixed result for add. The cases show that load reads first and adds a fresh random
 * key only when none is found. It then reads again, so a key stored meanwhile wins. Failures
 * become StoreError messages, and a cancelled store becomes KeyLoadCancelled.
 */
#include "core/store/store_error.h"
#include "core/store/vault_key.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

using quillory::Bytes;
using quillory::KeyStore;
using quillory::StoreError;
namespace VaultKey = quillory::VaultKey;

namespace {

using Status = KeyStore::Status;

// Scripted KeyStore: read pops results in order and answers noSuchItem once the queue is empty, so
// a default store holds no key and accepts any add.
class FakeKeyStore : public KeyStore {
public:
    std::deque<Result> reads;
    Result addResult{Status::added, {}, 0};
    std::vector<Bytes> addedSecrets;
    std::vector<std::pair<std::string, std::string>> readKeys;

    // While held, reads wait until cancel(), as a read behind an unlock prompt does.
    void hold() { held_ = true; }
    // Atomic so the test thread can poll it while the worker blocks in read.
    bool waiting() const { return waiting_; }
    // Setting the flag under the mutex means a reader that checks the predicate and then waits
    // cannot miss the wake-up.
    void cancel() override {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }

    Result read(const std::string& service, const std::string& account) override {
        if (held_) {
            std::unique_lock lock(mutex_);
            waiting_ = true;
            // The predicate also covers a cancel that came before the wait began, so read then
            // returns at once.
            changed_.wait(lock, [&] { return cancelled_.load(); });
        }
        // Once cancelled, every read reports cancelled, held or not, and records nothing.
        if (cancelled_) return {Status::cancelled};
        readKeys.emplace_back(service, account);
        if (reads.empty()) return {Status::noSuchItem, {}, 0};
        Result next = reads.front();
        reads.pop_front();
        return next;
    }
    Result add(const std::string&, const std::string&, const Bytes& secret) override {
        addedSecrets.push_back(secret);
        return addResult;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Set before the worker thread starts, so it needs no lock.
    bool held_ = false;
    std::atomic<bool> waiting_ = false;
    std::atomic<bool> cancelled_ = false;
};

const std::string service = "local.brenok.desktop.images";
// The message names the same item as service.
const std::string wrongSize =
    "The keyring's encryption key is the wrong size, so saved screenshots from before now cannot be "
    "opened. Remove the \"local.brenok.desktop.images\" item to start again.";
const std::string willNotReturn = "The keyring holds an encryption key it will not return.";

// A 32-byte key with every byte set to fill.
Bytes keyBytes(std::uint8_t fill) { return Bytes(32, fill); }

}  // namespace

TEST(VaultKey, ReturnsAStoredKeyWithoutAdding) {
    FakeKeyStore store;
    store.reads = {{Status::found, keyBytes(9), 0}};
    // load returns a fixed-size key array, compared here as bytes.
    const auto key = VaultKey::load(service, "library", store);
    EXPECT_EQ(Bytes(key.begin(), key.end()), keyBytes(9));
    EXPECT_TRUE(store.addedSecrets.empty());
    // The first read asks for the given service and account.
    EXPECT_EQ(store.readKeys.front(), std::make_pair(service, std::string("library")));
}

TEST(VaultKey, AddsANewRandomKeyWhenNoneExists) {
    FakeKeyStore store;
    // Both reads find nothing and add succeeds, so the loaded key is the one just added.
    const auto key = VaultKey::load(service, "library", store);
    ASSERT_EQ(store.addedSecrets.size(), 1u);
    EXPECT_EQ(Bytes(key.begin(), key.end()), store.addedSecrets[0]);

    FakeKeyStore other;
    const auto second = VaultKey::load(service, "library", other);
    // Two separate loads give different keys, so the added key is not fixed.
    EXPECT_NE(key, second);
}

TEST(VaultKey, ReportsEveryFailure) {
    struct Case {
        const char* what;
        std::deque<KeyStore::Result> reads;
        KeyStore::Result add;
        std::string message;
        bool adds;
    };
    const KeyStore::Result added{Status::added, {}, 0};
    // A found item of the wrong size (16 or 0 bytes) is reported and never replaced, because no
    // add happens. A read failure's detail follows a colon; without one the sentence ends. When
    // add reports itemExists, the read back decides: nothing readable gives willNotReturn, and a
    // wrong size gives wrongSize.
    const Case cases[] = {
        {"16-byte item", {{Status::found, Bytes(16, 1), 0}}, added, wrongSize, false},
        {"empty item", {{Status::found, {}, 0}}, added, wrongSize, false},
        {"locked item", {{Status::itemExists, {}, 0}}, added, willNotReturn, false},
        {"read fails", {{Status::failed, {}, 7, "The keyring stayed locked."}}, added,
         "The keyring would not give up the encryption key: The keyring stayed locked.", false},
        {"read fails for no reason given", {{Status::failed, {}, 7}}, added,
         "The keyring would not give up the encryption key.", false},
        {"add fails", {}, {Status::failed, {}, 3, "No keyring is running."},
         "The keyring would not keep the encryption key: No keyring is running.", true},
        {"added meanwhile, unreadable",
         {{Status::noSuchItem, {}, 0}, {Status::noSuchItem, {}, 0}},
         {Status::itemExists, {}, 0},
         willNotReturn,
         true},
        {"added meanwhile, wrong size",
         {{Status::noSuchItem, {}, 0}, {Status::found, Bytes(16, 1), 0}},
         {Status::itemExists, {}, 0},
         wrongSize,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeKeyStore store;
        store.reads = c.reads;
        store.addResult = c.add;
        try {
            VaultKey::load(service, "library", store);
            // Reaching here means load returned where it had to throw.
            ADD_FAILURE() << "loaded";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        // Whether add was attempted is checked as well, so a failing read never leads to adding.
        EXPECT_EQ(store.addedSecrets.size(), c.adds ? 1u : 0u);
    }
}

TEST(VaultKey, TakesTheKeyStoredMeanwhile) {
    FakeKeyStore store;
    store.reads = {{Status::noSuchItem, {}, 0}, {Status::found, keyBytes(4), 0}};
    // Our add finds an item already there; the read back returns it, and load uses it in place of
    // its own key.
    store.addResult = {Status::itemExists, {}, 0};
    const auto key = VaultKey::load(service, "library", store);
    EXPECT_EQ(Bytes(key.begin(), key.end()), keyBytes(4));
}

// Two processes both found no key and both added one (a store that searches before adding
// cannot stop that): each must end up with the key that was stored first.
TEST(VaultKey, TwoProcessesThatBothAddUseTheKeyStoredFirst) {
    FakeKeyStore store;
    const Bytes theirs = keyBytes(6);
    // Our first look finds nothing; by the time we look again the other process's key,
    // stored just before ours, is the first.
    store.reads = {{Status::noSuchItem, {}, 0}, {Status::found, theirs, 0}};
    // Add reports success, yet the read back returns the other key, and load keeps the read-back
    // key.
    const auto key = VaultKey::load(service, "library", store);
    ASSERT_EQ(store.addedSecrets.size(), 1u);
    // The key that was added goes unused, so both processes end with the first stored key.
    EXPECT_EQ(Bytes(key.begin(), key.end()), theirs);
}

TEST(VaultKey, ACancelledStoreEndsLoadingWithoutAMessageForTheOwner) {
    const KeyStore::Result cancelled{Status::cancelled, {}, 0, {}};
    struct Case {
        const char* what;
        std::deque<KeyStore::Result> reads;
        KeyStore::Result add;
    };
    // A cancel during the first read, during add, or during the read back all end in
    // KeyLoadCancelled, not in a StoreError with a message.
    const Case cases[] = {
        {"while reading", {cancelled}, {Status::added, {}, 0}},
        {"while adding", {}, cancelled},
        {"while reading back", {{Status::noSuchItem, {}, 0}, cancelled}, {Status::added, {}, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeKeyStore store;
        store.reads = c.reads;
        store.addResult = c.add;
        EXPECT_THROW(VaultKey::load(service, "library", store), quillory::KeyLoadCancelled);
    }
}

// At quit, a load still waiting on the keyring's unlock prompt on its worker thread ends at
// once instead of holding the application open.
TEST(VaultKey, ALoadWaitingForAnUnlockEndsWhenTheStoreIsCancelled) {
    FakeKeyStore store;
    store.hold();
    // The worker reports its result through the promise, whichever way load ends.
    std::promise<std::string> outcome;
    std::thread worker([&] {
        try {
            VaultKey::load(service, "library", store);
            outcome.set_value("loaded");
        } catch (const quillory::KeyLoadCancelled&) {
            outcome.set_value("cancelled");
        } catch (const StoreError& error) {
            outcome.set_value(error.message());
        }
    });
    while (!store.waiting()) std::this_thread::yield();
    store.cancel();
    // get blocks until the worker has finished load.
    EXPECT_EQ(outcome.get_future().get(), "cancelled");
    worker.join();
}
