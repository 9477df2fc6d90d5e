#include "core/store/sqlite_statement.h"

#include "core/store/store_error.h"

#include <algorithm>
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
    default: throw StoreError::ofConnection(sqlite3_db_handle(handle_));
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
    // The longest fixed form, 17 digits of the smallest denormal, is under 350 characters.
    char buffer[400];
    const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 16);
    const std::string_view written(buffer, static_cast<std::size_t>(scientific.ptr - buffer));
    int exponent = 0;
    const auto mark = written.find('e');
    if (mark != std::string_view::npos) {
        const char* from = written.data() + mark + 1;
        if (*from == '+') ++from;
        std::from_chars(from, written.data() + written.size(), exponent);
    }
    const int decimals = std::max(0, 16 - exponent);
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, fixed.ptr);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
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
