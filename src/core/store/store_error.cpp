#include "core/store/store_error.h"

#include <sqlite3.h>

namespace quillory {
namespace {

std::string told(const std::string& message, int code) {
    return StoreError::isHeldCode(code) ? std::string(StoreError::heldMessage) : message;
}

}  // namespace

StoreError::StoreError(const std::string& message, int code)
    : std::runtime_error(told(message, code)), message_(told(message, code)), code_(code) {}

StoreError StoreError::ofConnection(sqlite3* db) { return StoreError(sqlite3_errmsg(db), sqlite3_extended_errcode(db)); }

bool StoreError::isDamage() const {
    // A full-text index that cannot be opened is damaged, whatever code its module gave.
    return isDamageCode(code_) || (code_ != 0 && message_.starts_with("vtable constructor failed"));
}

bool StoreError::isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLITE_LOCKED is left out: it is a conflict inside this one connection, never another program.
bool StoreError::isHeldCode(int code) { return (code & 0xff) == SQLITE_BUSY; }

bool StoreError::isFull() const { return (code_ & 0xff) == SQLITE_FULL; }

}  // namespace quillory
