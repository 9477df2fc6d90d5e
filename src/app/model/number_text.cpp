#include "app/model/number_text.h"

#include <charconv>
#include <cmath>

namespace quillory::NumberText {

namespace {

// The text after an optional '+'; none when a sign follows the '+' or nothing is left.
std::optional<std::string_view> withoutPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> number(std::string_view text) {
    const auto rest = withoutPlus(text);
    if (!rest) return std::nullopt;
    // from_chars also reads "inf", "nan" and "infinity": a number starts with a digit or a
    // point, after its sign.
    const std::string_view unsigned_ = rest->front() == '-' ? rest->substr(1) : *rest;
    if (unsigned_.empty() || !(isDigit(unsigned_.front()) || unsigned_.front() == '.')) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(rest->data(), rest->data() + rest->size(), value,
                                              std::chars_format::general);
    if (error != std::errc() || end != rest->data() + rest->size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> integer(std::string_view text) {
    const auto rest = withoutPlus(text);
    if (!rest) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(rest->data(), rest->data() + rest->size(), value, 10);
    if (error != std::errc() || end != rest->data() + rest->size()) return std::nullopt;
    return value;
}

}  // namespace quillory::NumberText
