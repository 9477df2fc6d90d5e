// The error of the history store and its helpers: one message written for the owner
// (SQLite failures carry SQLite's own message, except that a database another program holds
// is said in plain words). File-system errors are not wrapped.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace quillory {

class StoreError : public std::runtime_error {
public:
    // `message`, or heldMessage when `code` says another connection holds the database.
    explicit StoreError(const std::string& message, int code = 0);
    // SQLite's message and result code of the connection's last failure.
    static StoreError ofConnection(sqlite3* db);

    // What SQLite calls "database is locked": another program holds the database (a write
    // transaction, or a lock it keeps), and waiting for it ran out. Nothing is damaged.
    static constexpr std::string_view heldMessage =
        "Another program is holding the history database. Nothing is lost; try again once it lets go of it.";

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
    // Another program holds the database (heldMessage).
    bool isHeld() const { return isHeldCode(code_); }
    static bool isHeldCode(int code);
    // The disk the library lies on is full.
    bool isFull() const;

private:
    std::string message_;
    int code_;
};

}  // namespace quillory
