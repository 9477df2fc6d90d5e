// The error of the history store and its helpers: one message written for the owner
// (SQLite failures carry SQLite's own message). File-system errors are not wrapped.
#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace quillory {

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& message, int code = 0)
        : std::runtime_error(message), message_(message), code_(code) {}
    // SQLite's message and result code of the connection's last failure.
    static StoreError ofConnection(sqlite3* db);

    // The whole message; what() ends at a NUL character that a method name or argument
    // quoted in it may hold.
    const std::string& message() const { return message_; }
    // SQLite's result code of the failure; 0 when SQLite did not fail.
    int code() const { return code_; }
    // The database file is damaged or is no database (a full-text index that cannot be opened
    // included): going on would write into it.
    bool isDamage() const;
    // SQLite's result code `code` says the database is damaged or is no database.
    static bool isDamageCode(int code);
    // The disk the library lies on is full.
    bool isFull() const;

private:
    std::string message_;
    int code_;
};

}  // namespace quillory
