#include "platform/keyring/secret_service_key_store.h"

#include <libsecret/secret.h>

#include <memory>

namespace quillory {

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

KeyStore::Result failure(int code) { return {KeyStore::Status::failed, {}, code}; }

SecretService* connect() {
    g_autoptr(GError) error = nullptr;
    return secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
}

// Every matching item in every collection, locked or not, without prompting.
bool search(SecretService* service, const Attributes& attributes, ItemList& found) {
    g_autoptr(GError) error = nullptr;
    found.items = secret_service_search_sync(service, schema(), attributes.table, SECRET_SEARCH_ALL,
                                             nullptr, &error);
    return error == nullptr;
}

}  // namespace

KeyStore::Result SecretServiceKeyStore::read(const std::string& service, const std::string& account) {
    g_autoptr(SecretService) secrets = connect();
    if (!secrets) return failure(unreachable);
    const Attributes attributes(service, account);
    ItemList found;
    if (!search(secrets, attributes, found)) return failure(searchFailed);
    if (!found.items) return {Status::noSuchItem, {}, 0};

    GList* locked = nullptr;
    for (GList* at = found.items; at; at = at->next) {
        if (secret_item_get_locked(SECRET_ITEM(at->data))) locked = g_list_prepend(locked, at->data);
    }
    if (locked) {
        // May show the desktop's unlock prompt; a refusal leaves those items locked.
        secret_service_unlock_sync(secrets, locked, nullptr, nullptr, nullptr);
        g_list_free(locked);
    }
    secret_item_load_secrets_sync(found.items, nullptr, nullptr);

    SecretItem* oldest = nullptr;
    for (GList* at = found.items; at; at = at->next) {
        SecretItem* item = SECRET_ITEM(at->data);
        g_autoptr(SecretValue) value = secret_item_get_secret(item);
        if (!value) continue;
        if (!oldest || secret_item_get_created(item) < secret_item_get_created(oldest)) oldest = item;
    }
    if (!oldest) return {Status::itemExists, {}, 0};

    g_autoptr(SecretValue) value = secret_item_get_secret(oldest);
    gsize length = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value, &length));
    return {Status::found, Bytes(bytes, bytes + length), 0};
}

KeyStore::Result SecretServiceKeyStore::add(const std::string& service, const std::string& account,
                                            const Bytes& secret) {
    g_autoptr(SecretService) secrets = connect();
    if (!secrets) return failure(unreachable);
    const Attributes attributes(service, account);
    ItemList found;
    if (!search(secrets, attributes, found)) return failure(searchFailed);
    if (found.items) return {Status::itemExists, {}, 0};

    g_autoptr(SecretCollection) collection = secret_collection_for_alias_sync(
        secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
    if (!collection) return failure(noCollection);
    if (secret_collection_get_locked(collection)) {
        GList* objects = g_list_prepend(nullptr, collection);
        secret_service_unlock_sync(secrets, objects, nullptr, nullptr, nullptr);
        g_list_free(objects);
        if (secret_collection_get_locked(collection)) return failure(collectionLocked);
    }

    g_autoptr(SecretValue) value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                                    static_cast<gssize>(secret.size()),
                                                    "application/octet-stream");
    g_autoptr(GError) error = nullptr;
    g_autoptr(SecretItem) item = secret_item_create_sync(collection, schema(), attributes.table,
                                                         service.c_str(), value, SECRET_ITEM_CREATE_NONE,
                                                         nullptr, &error);
    if (!item) return failure(notStored);
    return {Status::added, {}, 0};
}

}  // namespace quillory
