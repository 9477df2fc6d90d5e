#include "core/store/store_error.h"

#include <sqlite3.h>

namespace quillory {

StoreError StoreError::ofConnection(sqlite3* db) { return StoreError(sqlite3_errmsg(db), sqlite3_extended_errcode(db)); }

bool StoreError::isDamage() const {
    // A full-text index that cannot be opened is damaged, whatever code its module gave.
    return isDamageCode(code_) || (code_ != 0 && message_.starts_with("vtable constructor failed"));
}

bool StoreError::isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool StoreError::isFull() const { return (code_ & 0xff) == SQLITE_FULL; }

}  // namespace quillory
