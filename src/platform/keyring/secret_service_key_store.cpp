#include "platform/keyring/secret_service_key_store.h"

#include <libsecret/secret.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace quillory {

struct SecretServiceKeyStore::Cancellable {
    GCancellable* cancellable = g_cancellable_new();
    ~Cancellable() { g_object_unref(cancellable); }
};

namespace {

const SecretSchema* schema() {
    // The generic schema's name without matching on it: items stored by other tools under
    // the same service and account count as the same item.
    static const SecretSchema generic = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &generic;
}

struct Attributes {
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    Attributes(const std::string& service, const std::string& account) {
        g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
};

struct ItemList {
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

using Status = KeyStore::Status;

KeyStore::Result failure(int code) {
    const char* reason = "";
    switch (code) {
    case SecretServiceKeyStore::unreachable:
        reason = "No keyring is running on this desktop (a Secret Service such as GNOME Keyring or KWallet).";
        break;
    case SecretServiceKeyStore::searchFailed: reason = "The keyring would not search its items."; break;
    case SecretServiceKeyStore::noCollection: reason = "The keyring has no default collection to keep the key in."; break;
    case SecretServiceKeyStore::collectionLocked: reason = "The keyring stayed locked."; break;
    case SecretServiceKeyStore::notStored: reason = "The keyring refused to store the key."; break;
    }
    return {Status::failed, {}, code, reason};
}

const KeyStore::Result cancelledResult{Status::cancelled, {}, 0, {}};

// Whether `a` was stored before `b`: the older first; items of one second by their path,
// numbered paths in numeric order. Every process that sees both agrees.
bool storedBefore(SecretItem* a, SecretItem* b) {
    const guint64 createdA = secret_item_get_created(a), createdB = secret_item_get_created(b);
    if (createdA != createdB) return createdA < createdB;
    const char* pathA = g_dbus_proxy_get_object_path(G_DBUS_PROXY(a));
    const char* pathB = g_dbus_proxy_get_object_path(G_DBUS_PROXY(b));
    const std::size_t lengthA = std::strlen(pathA), lengthB = std::strlen(pathB);
    if (lengthA != lengthB) return lengthA < lengthB;
    return std::strcmp(pathA, pathB) < 0;
}

SecretItem* firstStored(GList* items, bool withSecretOnly) {
    SecretItem* first = nullptr;
    for (GList* at = items; at; at = at->next) {
        SecretItem* item = SECRET_ITEM(at->data);
        if (withSecretOnly) {
            g_autoptr(SecretValue) value = secret_item_get_secret(item);
            if (!value) continue;
        }
        if (!first || storedBefore(item, first)) first = item;
    }
    return first;
}

}  // namespace

SecretServiceKeyStore::SecretServiceKeyStore() : cancellable_(std::make_unique<Cancellable>()) {
    // Reads run on another thread while this one may be starting GSettings (whose dconf
    // backend registers GDBus types). GLib can deadlock when two threads set up such types at
    // once (one inside a class initialisation waiting for a type the other is registering),
    // so the types the reads use are set up here, on the constructing thread, beforehand.
    g_type_ensure(G_TYPE_DBUS_CONNECTION);
    for (const GType type : {SECRET_TYPE_SERVICE, SECRET_TYPE_COLLECTION, SECRET_TYPE_ITEM})
        g_type_class_unref(g_type_class_ref(type));
}

SecretServiceKeyStore::~SecretServiceKeyStore() = default;

void SecretServiceKeyStore::cancel() { g_cancellable_cancel(cancellable_->cancellable); }

namespace {

bool isUnreachable(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

class Session {
public:
    explicit Session(GCancellable* cancellable) : cancellable_(cancellable) {
        g_autoptr(GError) error = nullptr;
        service_ = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable_, &error);
    }
    ~Session() {
        if (service_) g_object_unref(service_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SecretService* service() const { return service_; }
    GCancellable* cancellable() const { return cancellable_; }
    bool cancelled() const { return g_cancellable_is_cancelled(cancellable_); }

    // Every matching item in every collection, locked or not, without prompting. 0, or the
    // failure's code: a bus on which no keyring runs (nothing owns or activates its name) is
    // unreachable rather than a refused search.
    int search(const Attributes& attributes, ItemList& found) const {
        g_autoptr(GError) error = nullptr;
        found.items = secret_service_search_sync(service_, schema(), attributes.table, SECRET_SEARCH_ALL, cancellable_,
                                                 &error);
        if (!error) return 0;
        return isUnreachable(error) ? SecretServiceKeyStore::unreachable : SecretServiceKeyStore::searchFailed;
    }

    // May show the desktop's unlock prompt; a refusal leaves the objects locked. Waits on a
    // loop of its own that cancel() ends at once: libsecret's synchronous unlock can miss a
    // cancel that comes while its prompt is being set up, and wait for the owner after all.
    void unlock(GList* objects) const {
        struct Outcome {
            std::atomic<bool> done = false;
        };
        // Shared with the callback, which a cancelled wait leaves behind.
        auto* outcome = new std::shared_ptr<Outcome>(std::make_shared<Outcome>());
        const std::shared_ptr<Outcome> watched = *outcome;
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GSource* cancelled = g_cancellable_source_new(cancellable_);
        g_source_set_callback(cancelled, G_SOURCE_FUNC(+[](gpointer) { return G_SOURCE_REMOVE; }), nullptr, nullptr);
        g_source_attach(cancelled, context);
        secret_service_unlock(
            service_, objects, cancellable_,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* outcome = static_cast<std::shared_ptr<Outcome>*>(data);
                secret_service_unlock_finish(SECRET_SERVICE(source), result, nullptr, nullptr);
                (*outcome)->done = true;
                delete outcome;
            },
            outcome);
        while (!watched->done && !g_cancellable_is_cancelled(cancellable_)) g_main_context_iteration(context, TRUE);
        g_source_destroy(cancelled);
        g_source_unref(cancelled);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

private:
    GCancellable* cancellable_;
    SecretService* service_ = nullptr;
};

}  // namespace

KeyStore::Result SecretServiceKeyStore::read(const std::string& service, const std::string& account) {
    const Session session(cancellable_->cancellable);
    if (session.cancelled()) return cancelledResult;
    if (!session.service()) return failure(unreachable);
    const Attributes attributes(service, account);
    ItemList found;
    if (const int code = session.search(attributes, found)) return session.cancelled() ? cancelledResult : failure(code);
    if (!found.items) return {Status::noSuchItem, {}, 0, {}};

    GList* locked = nullptr;
    for (GList* at = found.items; at; at = at->next) {
        if (secret_item_get_locked(SECRET_ITEM(at->data))) locked = g_list_prepend(locked, at->data);
    }
    if (locked) {
        session.unlock(locked);
        g_list_free(locked);
    }
    secret_item_load_secrets_sync(found.items, session.cancellable(), nullptr);
    if (session.cancelled()) return cancelledResult;

    SecretItem* first = firstStored(found.items, true);
    if (!first) return {Status::itemExists, {}, 0, {}};
    g_autoptr(SecretValue) value = secret_item_get_secret(first);
    gsize length = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value, &length));
    return {Status::found, Bytes(bytes, bytes + length), 0, {}};
}

KeyStore::Result SecretServiceKeyStore::add(const std::string& service, const std::string& account,
                                            const Bytes& secret) {
    const Session session(cancellable_->cancellable);
    if (session.cancelled()) return cancelledResult;
    if (!session.service()) return failure(unreachable);
    const Attributes attributes(service, account);
    ItemList found;
    if (const int code = session.search(attributes, found)) return session.cancelled() ? cancelledResult : failure(code);
    if (found.items) return {Status::itemExists, {}, 0, {}};

    g_autoptr(SecretCollection) collection =
        secret_collection_for_alias_sync(session.service(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                         session.cancellable(), nullptr);
    if (session.cancelled()) return cancelledResult;
    if (!collection) return failure(noCollection);
    if (secret_collection_get_locked(collection)) {
        GList* objects = g_list_prepend(nullptr, collection);
        session.unlock(objects);
        g_list_free(objects);
        if (session.cancelled()) return cancelledResult;
        if (secret_collection_get_locked(collection)) return failure(collectionLocked);
    }

    g_autoptr(SecretValue) value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                                    static_cast<gssize>(secret.size()),
                                                    "application/octet-stream");
    g_autoptr(GError) error = nullptr;
    g_autoptr(SecretItem) item = secret_item_create_sync(collection, schema(), attributes.table, service.c_str(), value,
                                                         SECRET_ITEM_CREATE_NONE, session.cancellable(), &error);
    if (!item) return session.cancelled() ? cancelledResult : failure(notStored);

    // Another process may have searched before our item existed and stored its own: the
    // item stored first is the key, and ours goes again.
    ItemList after;
    if (session.search(attributes, after) == 0) {
        SecretItem* first = firstStored(after.items, false);
        if (first && std::strcmp(g_dbus_proxy_get_object_path(G_DBUS_PROXY(first)),
                                 g_dbus_proxy_get_object_path(G_DBUS_PROXY(item))) != 0) {
            secret_item_delete_sync(item, nullptr, nullptr);
            return {Status::itemExists, {}, 0, {}};
        }
    }
    return {Status::added, {}, 0, {}};
}

}  // namespace quillory
