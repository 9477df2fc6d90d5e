#include "core/store/sqlite_statement.h"

#include "core/store/store_error.h"

#include <charconv>
#include <utility>

namespace quillory {

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

bool Statement::step() {
    switch (sqlite3_step(handle_)) {
    case SQLITE_ROW: return true;
    case SQLITE_DONE: return false;
    default: throw StoreError(sqlite3_errmsg(sqlite3_db_handle(handle_)));
    }
}

void Statement::reset() {
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
}

std::string Statement::text(int column) const { return std::string(textView(column)); }

std::string_view Statement::textView(int column) const {
    const auto* bytes = sqlite3_column_text(handle_, column);
    if (!bytes) return {};
    return std::string_view(reinterpret_cast<const char*>(bytes),
                            static_cast<std::size_t>(sqlite3_column_bytes(handle_, column)));
}

double Statement::real(int column) const { return sqlite3_column_double(handle_, column); }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(handle_, column); }

std::string decimalText(double value) {
    char buffer[400];  // the longest fixed form of a double (denormals) is under 330 characters
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string decimalText(std::int64_t value) { return std::to_string(value); }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace quillory
