// A prepared SQLite statement that finalizes itself, with the stepping and column reading
// every store query shares.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* handle) : handle_(handle) {}
    ~Statement() { sqlite3_finalize(handle_); }
    Statement(Statement&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return handle_; }

    // True for a row, false once the statement is done; anything else throws StoreError
    // with the connection's message.
    bool step();
    // Rewinds the statement and clears its bindings for another run.
    void reset();

    // Column readers; NULL reads as an empty string or zero.
    std::string text(int column) const;
    // The text without copying it; valid until the next step, reset or read of that column.
    std::string_view textView(int column) const;
    double real(int column) const;
    std::int64_t integer(int column) const;

private:
    sqlite3_stmt* handle_ = nullptr;
};

// Decimal text that SQLite reads back as exactly the same double: 17 significant digits in
// plain notation, trailing zeros dropped. SQLite's own conversion misreads some shortest
// round-trip texts by one unit in the last place; 17 digits stay clear of its rounding edges.
// How the store writes times and sizes into bound parameters.
std::string decimalText(double value);
std::string decimalText(std::int64_t value);

// Pieces of SQL (or of a match expression) joined by a separator.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace quillory
