#include "core/store/store_error.h"
#include "core/store/vault_key.h"

#include <gtest/gtest.h>

#include <deque>

using quillory::Bytes;
using quillory::KeyStore;
using quillory::StoreError;
namespace VaultKey = quillory::VaultKey;

namespace {

using Status = KeyStore::Status;

class FakeKeyStore : public KeyStore {
public:
    std::deque<Result> reads;
    Result addResult{Status::added, {}, 0};
    std::vector<Bytes> addedSecrets;
    std::vector<std::pair<std::string, std::string>> readKeys;

    Result read(const std::string& service, const std::string& account) override {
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
};

const std::string service = "local.brenok.desktop.images";
const std::string wrongSize =
    "The keychain's encryption key is the wrong size, so saved screenshots from before now cannot be "
    "opened. Remove the \"local.brenok.desktop.images\" item to start again.";
const std::string willNotReturn = "The keychain holds an encryption key it will not return.";

Bytes keyBytes(std::uint8_t fill) { return Bytes(32, fill); }

}  // namespace

TEST(VaultKey, ReturnsAStoredKeyWithoutAdding) {
    FakeKeyStore store;
    store.reads = {{Status::found, keyBytes(9), 0}};
    const auto key = VaultKey::load(service, "library", store);
    EXPECT_EQ(Bytes(key.begin(), key.end()), keyBytes(9));
    EXPECT_TRUE(store.addedSecrets.empty());
    EXPECT_EQ(store.readKeys.front(), std::make_pair(service, std::string("library")));
}

TEST(VaultKey, AddsANewRandomKeyWhenNoneExists) {
    FakeKeyStore store;
    const auto key = VaultKey::load(service, "library", store);
    ASSERT_EQ(store.addedSecrets.size(), 1u);
    EXPECT_EQ(Bytes(key.begin(), key.end()), store.addedSecrets[0]);

    FakeKeyStore other;
    const auto second = VaultKey::load(service, "library", other);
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
    const Case cases[] = {
        {"16-byte item", {{Status::found, Bytes(16, 1), 0}}, added, wrongSize, false},
        {"empty item", {{Status::found, {}, 0}}, added, wrongSize, false},
        {"locked item", {{Status::itemExists, {}, 0}}, added, willNotReturn, false},
        {"read fails", {{Status::failed, {}, 7}}, added, "The keychain would not give up the encryption key (7).", false},
        {"add fails", {}, {Status::failed, {}, 3}, "The keychain would not keep the encryption key (3).", true},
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
            ADD_FAILURE() << "loaded";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_EQ(store.addedSecrets.size(), c.adds ? 1u : 0u);
    }
}

TEST(VaultKey, TakesTheKeyStoredMeanwhile) {
    FakeKeyStore store;
    store.reads = {{Status::noSuchItem, {}, 0}, {Status::found, keyBytes(4), 0}};
    store.addResult = {Status::itemExists, {}, 0};
    const auto key = VaultKey::load(service, "library", store);
    EXPECT_EQ(Bytes(key.begin(), key.end()), keyBytes(4));
}
