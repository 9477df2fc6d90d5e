// The MCP server's JSON value: requests, tool arguments and results pass through it.
//
// Every number is a double (integers beyond 2^53 lose precision, as in any JSON peer that
// reads numbers as doubles). Writing is our own: an integral number below 2^53 in magnitude
// is written without fraction or exponent ("7", never "7.0"; -0 as "0"), any other finite
// number as the shortest text that reads back as the same double, and strings always as
// valid UTF-8, with U+FFFD in place of invalid sequences (stored text may hold any bytes).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quillory::mcp {

class JSON {
public:
    using Array = std::vector<JSON>;
    // Members in the order they were added or read; keys are unique (a repeated key read
    // from text keeps its first place and its last value).
    using Object = std::vector<std::pair<std::string, JSON>>;

    enum class Kind { null, boolean, number, string, array, object };

    // A value that JSON text cannot carry (a number that is not finite).
    class EncodingError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Deeper nesting than this makes a text unreadable rather than exhausting the stack.
    static constexpr std::size_t maxDepth = 256;

    JSON() = default;
    JSON(std::nullptr_t) {}
    JSON(bool b) : value_(b) {}
    template <typename T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
    JSON(T n) : value_(static_cast<double>(n)) {}
    JSON(const char* s) : value_(std::string(s)) {}
    JSON(std::string_view s) : value_(std::string(s)) {}
    JSON(std::string s) : value_(std::move(s)) {}
    JSON(Array a) : value_(std::move(a)) {}
    JSON(Object o) : value_(std::move(o)) {}

    // {"key": value, ...} in the order given.
    static JSON object(std::initializer_list<std::pair<std::string, JSON>> members = {});
    static JSON array(std::initializer_list<JSON> elements = {});

    // The value of a JSON text; none when the text is not exactly one JSON value (surrounding
    // JSON white space allowed), holds invalid UTF-8 or nests deeper than maxDepth.
    static std::optional<JSON> parse(std::string_view text);

    // Compact JSON text (no white space between tokens). Throws EncodingError.
    std::string encoded() const;
    void encode(std::string& out) const;

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    const bool* asBool() const { return std::get_if<bool>(&value_); }
    const double* asNumber() const { return std::get_if<double>(&value_); }
    const std::string* asString() const { return std::get_if<std::string>(&value_); }
    const Array* asArray() const { return std::get_if<Array>(&value_); }
    const Object* asObject() const { return std::get_if<Object>(&value_); }

    // The member `key` of an object; none for a missing member or a value that is no object.
    const JSON* member(std::string_view key) const;
    bool isNonEmptyObject() const;
    // Adds or replaces a member; the value must be an object.
    void set(std::string key, JSON value);

    // A whole number from a number (rounded, halves away from zero, saturated to the 64-bit
    // range; none when not finite) or from a decimal text (optional sign, ASCII digits only,
    // none out of range); none for every other kind.
    std::optional<std::int64_t> intValue() const;

    bool operator==(const JSON&) const = default;

private:
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value_;
};

// A decimal integer text: an optional "+" or "-", then one or more ASCII digits and nothing
// else; none when it does not match or leaves the 64-bit signed range.
std::optional<std::int64_t> decimalInteger(std::string_view text);

}  // namespace quillory::mcp
