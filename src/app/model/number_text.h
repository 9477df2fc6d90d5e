// Strict reading of numbers written as text (launch options, settings stored as text): the
// whole text must be the number, without white space, and only finite values count.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillory::NumberText {

// A decimal number: an optional '+' or '-', digits with an optional fraction and exponent
// ("2", "+2.5", "-0.75", "1e3"). "inf", "nan", hexadecimal and out-of-range values give none.
std::optional<double> number(std::string_view text);

// A whole decimal number: an optional '+' or '-' and digits, within the signed 64-bit range.
std::optional<std::int64_t> integer(std::string_view text);

}  // namespace quillory::NumberText
