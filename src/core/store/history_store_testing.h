// Test and benchmark access to a store's internals. Not for the application: rows enter a
// library through the store's saving operations.
#pragma once

#include "core/store/history_store.h"
#include "core/store/store_error.h"

#include <mutex>
#include <vector>

namespace quillory {

struct HistoryStoreTesting {
    // Inserts rows as they are (bytes included) in one transaction, through the store's own
    // statement and binding helpers; the triggers index them and count them into their slots.
    static void insert(HistoryStore& store, const std::vector<Memory>& memories) {
        std::lock_guard lock(store.mutex_);
        store.statement("BEGIN IMMEDIATE").step();
        try {
            auto insert = store.statement(
                "INSERT INTO memories (id, timestamp, app_name, bundle_id, text, filename, bytes, title, link) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (const auto& m : memories) {
                HistoryStore::bind({m.id, decimalText(m.timestamp), m.appName, m.bundleID, m.text, m.filename,
                                    decimalText(m.bytes), m.title, m.link},
                                   insert);
                insert.step();
                insert.reset();
            }
            store.statement("COMMIT").step();
        } catch (...) {
            sqlite3_exec(store.db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // Makes the store behave as where FTS5 refused the secure-delete option.
    static void setPurgesDeletedTerms(HistoryStore& store, bool purges) { store.purgesDeletedTerms_ = purges; }

    // Makes the store as one whose checks all ran before its database was damaged: nothing is
    // known yet.
    static void forgetDamage(HistoryStore& store) {
        store.waitForCheck();
        std::lock_guard lock(store.mutex_);
        store.damage_.clear();
        store.checked_ = false;
    }

    // While held, the check that each store starts as it opens waits once it has read the small
    // tables, before the full-text index's large tables and the list of screenshots: what the
    // store does before its check has ended.
    static void holdChecks(bool held) { HistoryStore::holdChecks(held); }
    // Holds them for its life; `whileReading`: each holds a read of the database meanwhile,
    // as a check in the middle of a large library does.
    struct HeldChecks {
        explicit HeldChecks(bool whileReading = false) { HistoryStore::holdChecks(true, whileReading); }
        ~HeldChecks() { holdChecks(false); }
        HeldChecks(const HeldChecks&) = delete;
        HeldChecks& operator=(const HeldChecks&) = delete;
    };

    // Whether a check held `whileReading` has its read open now.
    static bool checksHoldingARead();
    // Whether an operation of the store waits for its check now.
    static bool checkAwaited(HistoryStore& store);

    // The store's own connection, for running reference SQL beside it.
    static sqlite3* connection(HistoryStore& store) { return store.db_; }
};

}  // namespace quillory
