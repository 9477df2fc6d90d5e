#include "core/store/store_error.h"
#include "core/store/vault_key.h"
#include "platform/keyring/secret_service_key_store.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using quillory::Bytes;
using quillory::KeyStore;
using quillory::SecretServiceKeyStore;
using quillory::StoreError;
namespace VaultKey = quillory::VaultKey;

namespace {

// What secret-tool stores: the generic schema, whose name becomes an attribute too.
const SecretSchema& toolSchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "org.freedesktop.Secret.Generic";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return schema;
}

// Stores an item the way another tool would, in the named collection.
void storeItem(const char* collection, const std::string& service, const Bytes& secret) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(SecretValue) value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                                    static_cast<gssize>(secret.size()), "application/octet-stream");
    g_autoptr(GHashTable) attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>("library"));
    ASSERT_TRUE(secret_password_storev_binary_sync(&toolSchema(), attributes, collection, "test item", value, nullptr,
                                                   &error))
        << (error ? error->message : "");
}

// Every secret stored under the service, in any collection.
std::vector<Bytes> secretsOf(const std::string& service) {
    g_autoptr(GHashTable) attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>("library"));
    g_autoptr(SecretService) secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    GList* items = secret_service_search_sync(secrets, nullptr, attributes,
                                              static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                              nullptr, nullptr);
    std::vector<Bytes> out;
    for (GList* at = items; at; at = at->next) {
        g_autoptr(SecretValue) value = secret_item_get_secret(SECRET_ITEM(at->data));
        gsize length = 0;
        const auto* bytes = value ? reinterpret_cast<const std::uint8_t*>(secret_value_get(value, &length)) : nullptr;
        out.emplace_back(bytes, bytes + length);
    }
    g_list_free_full(items, g_object_unref);
    return out;
}

// Unlocks the login collection with its password, as logging in does, through
// gnome-keyring's own interface (the standard one would ask through a prompt).
bool unlockLogin() {
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    g_autoptr(GVariant) opened = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
        g_variant_new("(sv)", "plain", g_variant_new_string("")), G_VARIANT_TYPE("(vo)"), G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, nullptr);
    if (!opened) return false;
    const gchar* session = nullptr;
    g_autoptr(GVariant) output = nullptr;
    g_variant_get(opened, "(v&o)", &output, &session);
    const std::string password = "quillory-test-keyring";
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1), "text/plain");
    g_autoptr(GVariant) unlocked = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", "/org/freedesktop/secrets/collection/login", secret), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    return unlocked != nullptr;
}

// Locks the login collection, as the desktop does when the screen locks or at log-in.
bool lockLogin() {
    g_autoptr(SecretService) secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    g_autoptr(SecretCollection) login =
        secret_collection_for_alias_sync(secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
    if (!login) return false;
    GList* objects = g_list_prepend(nullptr, login);
    const bool locked = secret_service_lock_sync(secrets, objects, nullptr, nullptr, nullptr) == 1;
    g_list_free(objects);
    return locked;
}

// These tests add items to the keyring they find: only the private one of the launcher.
class Keyring : public ::testing::Test {
protected:
    void SetUp() override {
        const char* inSession = std::getenv("QUILLORY_IN_KEYRING_SESSION");
        if (!inSession || std::string(inSession) != "1") GTEST_SKIP() << "run through scripts/with-keyring";
    }
};

std::string loadError(const std::string& service) {
    SecretServiceKeyStore store;
    try {
        VaultKey::load(service, "library", store);
    } catch (const StoreError& error) {
        return error.message();
    }
    return "loaded";
}

}  // namespace

// A store made on one thread and read on another: its GLib types are set up where it is
// made, so a read never sets them up while that thread sets up GDBus types for GSettings
// (GLib deadlocks when two threads do that at once).
TEST(KeyringTypes, AreSetUpWhereTheStoreIsMade) {
    ASSERT_EQ(g_type_class_peek(SECRET_TYPE_SERVICE), nullptr) << "runs first in its process, before any store is made";
    const SecretServiceKeyStore store;
    EXPECT_NE(g_type_from_name("GDBusConnection"), G_TYPE_INVALID);
    for (const GType type : {SECRET_TYPE_SERVICE, SECRET_TYPE_COLLECTION, SECRET_TYPE_ITEM})
        EXPECT_NE(g_type_class_peek(type), nullptr) << g_type_name(type);
}

TEST_F(Keyring, CreatesTheKeyOnceAndReadsItBack) {
    SecretServiceKeyStore store;
    const auto first = VaultKey::load("test.create", "library", store);
    SecretServiceKeyStore another;
    const auto second = VaultKey::load("test.create", "library", another);
    EXPECT_EQ(first, second);
    EXPECT_EQ(secretsOf("test.create"), std::vector<Bytes>{Bytes(first.begin(), first.end())});
    // The account is part of the item's identity.
    EXPECT_NE(VaultKey::load("test.create", "other", store), first);
}

TEST_F(Keyring, RefusesAWrongSizedItemAndKeepsIt) {
    const Bytes shortKey(16, 0xAB);
    storeItem(SECRET_COLLECTION_DEFAULT, "test.short", shortKey);
    EXPECT_EQ(loadError("test.short"),
              "The keyring's encryption key is the wrong size, so saved screenshots from before now cannot be "
              "opened. Remove the \"test.short\" item to start again.");
    EXPECT_EQ(secretsOf("test.short"), std::vector<Bytes>{shortKey});
}

TEST_F(Keyring, FindsTheKeyInAnotherCollection) {
    const Bytes key(32, 0x11);
    storeItem(SECRET_COLLECTION_SESSION, "test.elsewhere", key);
    SecretServiceKeyStore store;
    const auto loaded = VaultKey::load("test.elsewhere", "library", store);
    EXPECT_EQ(Bytes(loaded.begin(), loaded.end()), key);
    EXPECT_EQ(secretsOf("test.elsewhere"), std::vector<Bytes>{key});
}

TEST_F(Keyring, NeverAddsBesideAnItemThatExists) {
    storeItem(SECRET_COLLECTION_DEFAULT, "test.exists", Bytes(32, 0x22));
    SecretServiceKeyStore store;
    EXPECT_EQ(store.add("test.exists", "library", Bytes(32, 0x33)).status, KeyStore::Status::itemExists);
    EXPECT_EQ(secretsOf("test.exists"), std::vector<Bytes>{Bytes(32, 0x22)});
}

// Re-runs itself in a fresh process whose session bus address leads nowhere.
TEST_F(Keyring, FailsWithAMessageWithoutASecretService) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillory-bus", 1);
            std::cerr << loadError("test.absent");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "The keyring would not give up the encryption key: No keyring is running on this desktop");
}

// A session bus of its own on which no keyring runs nor can be started, until it goes.
class BareBus {
public:
    BareBus() {
        char folder[] = "/tmp/quillory-bare-bus.XXXXXX";
        if (!::mkdtemp(folder)) return;
        folder_ = folder;
        std::ofstream(folder_ + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
            << folder_ << "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        const std::string start =
            "dbus-daemon --config-file=" + folder_ + "/bus.conf --fork --print-pid > " + folder_ + "/pid";
        if (std::system(start.c_str()) == 0) address_ = "unix:path=" + folder_ + "/bus";
    }
    ~BareBus() {
        if (folder_.empty()) return;
        std::system(("kill $(cat " + folder_ + "/pid) 2>/dev/null; rm -rf " + folder_).c_str());
    }
    BareBus(const BareBus&) = delete;
    BareBus& operator=(const BareBus&) = delete;

    // Empty when the bus did not start.
    const std::string& address() const { return address_; }

private:
    std::string folder_;
    std::string address_;
};

// A session bus without a keyring: the bus answers that nothing owns or starts the keyring's
// name, which is the unreachable sentence, not a search the keyring refused.
TEST_F(Keyring, FailsWithTheUnreachableSentenceOnABusWithoutASecretService) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string said = "the bus did not start";
            {
                // Made in the child that runs this, so that it goes before the child ends.
                const BareBus bus;
                if (!bus.address().empty()) {
                    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
                    said = loadError("test.bare");
                }
            }
            std::cerr << said;
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "The keyring would not give up the encryption key: No keyring is running on this desktop");
}

// A lookup that cannot read the item (locked, and no one to answer the unlock prompt) must
// not be taken for a missing key: a new one would replace it.
TEST_F(Keyring, NeverReplacesALockedItem) {
    const Bytes key(32, 0x44);
    storeItem(SECRET_COLLECTION_DEFAULT, "test.locked", key);
    ASSERT_TRUE(lockLogin());

    EXPECT_EQ(loadError("test.locked"), "The keyring holds an encryption key it will not return.");

    ASSERT_TRUE(unlockLogin());
    EXPECT_EQ(secretsOf("test.locked"), std::vector<Bytes>{key});
    SecretServiceKeyStore store;
    const auto loaded = VaultKey::load("test.locked", "library", store);
    EXPECT_EQ(Bytes(loaded.begin(), loaded.end()), key);
}

// Helper of TwoProcessesStartingTogetherShareOneKey, run in a child process: waits until its
// standard input closes, loads the key and prints it in hexadecimal.
TEST_F(Keyring, LoadsWhenToldTo) {
    const char* service = std::getenv("QUILLORY_KEY_RACE");
    if (!service) GTEST_SKIP() << "run by TwoProcessesStartingTogetherShareOneKey";
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    SecretServiceKeyStore store;
    const auto key = VaultKey::load(service, "library", store);
    std::printf("\nkey=");
    for (std::uint8_t b : key) std::printf("%02x", b);
    std::printf("\n");
    std::fflush(stdout);
}

namespace {

struct Loader {
    pid_t pid = -1;
    int output = -1;
};

// Starts this test program as a LoadsWhenToldTo child whose standard input is `gate`.
Loader startLoader(int gate, const std::string& service) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, gate, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string variable = "QUILLORY_KEY_RACE=" + service;
    std::vector<char*> environment;
    for (char** at = environ; *at; ++at) environment.push_back(*at);
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=Keyring.LoadsWhenToldTo";
    char* argv[] = {self.data(), filter.data(), nullptr};
    Loader loader;
    if (posix_spawn(&loader.pid, "/proc/self/exe", &actions, nullptr, argv, environment.data()) != 0) loader.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    loader.output = out[0];
    return loader;
}

// The key the loader printed, in hexadecimal.
std::string keyOf(const Loader& loader) {
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(loader.output, buffer, sizeof buffer)) > 0;) output.append(buffer, std::size_t(n));
    close(loader.output);
    int status = 0;
    waitpid(loader.pid, &status, 0);
    const auto start = output.find("\nkey=");
    if (start == std::string::npos) return output;
    return output.substr(start + 5, output.find('\n', start + 5) - start - 5);
}

}  // namespace

// Two processes that both find no key must not each keep their own: the pictures one of
// them seals would be lost to the other.
TEST_F(Keyring, TwoProcessesStartingTogetherShareOneKey) {
    for (int round = 0; round < 6; ++round) {
        const std::string service = "test.race." + std::to_string(round);
        int gate[2];
        ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
        const Loader first = startLoader(gate[0], service), second = startLoader(gate[0], service);
        close(gate[0]);
        ASSERT_GT(first.pid, 0);
        ASSERT_GT(second.pid, 0);
        close(gate[1]);  // both start loading now
        const std::string a = keyOf(first), b = keyOf(second);
        ASSERT_EQ(a.size(), 64u) << a;
        EXPECT_EQ(a, b) << "round " << round;
        EXPECT_EQ(secretsOf(service).size(), 1u) << "round " << round;
    }
}

namespace {

// The desktop's password prompt for the keyring, as a program that shows it and waits for
// an owner who never answers. It runs on a thread and a main loop of its own.
class SilentPrompter {
public:
    SilentPrompter() {
        thread_ = std::thread([this] { run(); });
        while (!running_) std::this_thread::yield();
    }
    ~SilentPrompter() {
        g_main_loop_quit(loop_);
        thread_.join();
    }
    // Whether the keyring has asked for a prompt.
    bool asked() const { return asked_; }

private:
    void run() {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        g_autoptr(GDBusConnection) bus = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        static const char xml[] =
            "<node><interface name='org.gnome.keyring.internal.Prompter'>"
            "<method name='BeginPrompting'><arg type='o' direction='in'/></method>"
            "<method name='PerformPrompt'><arg type='o' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='a{sv}' direction='in'/><arg type='s' direction='in'/></method>"
            "<method name='StopPrompting'><arg type='o' direction='in'/></method>"
            "</interface></node>";
        g_autoptr(GDBusNodeInfo) info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable answers = {
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
               GDBusMethodInvocation* invocation, gpointer self) {
                if (std::string_view(method) == "BeginPrompting") static_cast<SilentPrompter*>(self)->asked_ = true;
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr, nullptr, {}};
        const guint object = g_dbus_connection_register_object(bus, "/org/gnome/keyring/Prompter", info->interfaces[0],
                                                               &answers, this, nullptr, nullptr);
        const guint name = g_bus_own_name_on_connection(bus, "org.gnome.keyring.SystemPrompter",
                                                        G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr);
        running_ = true;
        g_main_loop_run(loop_);
        g_bus_unown_name(name);
        g_dbus_connection_unregister_object(bus, object);
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::atomic<bool> running_ = false;
    std::atomic<bool> asked_ = false;
};

}  // namespace

// At quit, a load waiting on the keyring's password prompt (the owner is away) must end when
// the application cancels it, not hold the quitting application open.
TEST_F(Keyring, ALoadWaitingAtTheUnlockPromptEndsWhenCancelled) {
    storeItem(SECRET_COLLECTION_DEFAULT, "test.prompt", Bytes(32, 0x55));
    ASSERT_TRUE(lockLogin());

    {
        SilentPrompter prompter;
        SecretServiceKeyStore store;
        // However the test ends, the load does not outlive it.
        struct CancelAtEnd {
            SecretServiceKeyStore& store;
            ~CancelAtEnd() { store.cancel(); }
        };
        std::future<std::string> loading;
        const CancelAtEnd cancelAtEnd{store};
        loading = std::async(std::launch::async, [&] {
            try {
                VaultKey::load("test.prompt", "library", store);
                return std::string("loaded");
            } catch (const quillory::KeyLoadCancelled&) {
                return std::string("cancelled");
            } catch (const StoreError& error) {
                return error.message();
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!prompter.asked() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(prompter.asked()) << "the keyring showed no prompt";
        store.cancel();
        ASSERT_EQ(loading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(loading.get(), "cancelled");
    }
    // The keyring lets go of the dismissed prompt in its own time; then it unlocks again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool unlocked = false;
    while (!(unlocked = unlockLogin()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(unlocked);
}
