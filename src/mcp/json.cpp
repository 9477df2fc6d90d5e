/*
 * Reads and writes the JSON values of the MCP layer. Parsing drives nlohmann's SAX parser into a
 * Builder that assembles containers on a stack of frames and merges repeated object keys as each
 * object closes. Writing is compact: whole numbers below 2^53 are written without a fraction,
 * strings go through text::validUtf8 when they hold non-ASCII bytes, and control characters are
 * escaped. Objects are ordered vectors of key and value pairs, searched one by one by member and
 * set. intValue and decimalInteger turn numbers or decimal strings into int64.
 */
#include "mcp/json.h"

#include "core/text/unicode.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace quillory::mcp {
namespace {

// 2^53: below it, every integer a double can hold is printed as a plain integer.
constexpr double twoTo53 = 9007199254740992.0;

// Keeps the first place and the last value of each repeated key.
void mergeRepeatedKeys(JSON::Object& members) {
    // Fewer than two members cannot hold a repeat.
    if (members.size() < 2) return;
    std::unordered_map<std::string_view, std::size_t> place;
    place.reserve(members.size());
    bool repeated = false;
    // The first pass only detects a repeat, so objects without repeats are left as they are.
    for (const auto& member : members) repeated |= !place.emplace(member.first, 0).second;
    if (!repeated) return;
    // The views in the first pass point into the old keys, which are about to be moved from.
    place.clear();
    JSON::Object merged;
    // merged never grows past members.size(), so push_back never reallocates and moves the SSO
    // buffers.
    merged.reserve(members.size());  // the views in `place` point into merged's keys
    for (auto& member : members) {
        // For example, {"a":1,"b":2,"a":3} becomes {"a":3,"b":2}.
        if (const auto found = place.find(member.first); found != place.end()) {
            merged[found->second].second = std::move(member.second);
            continue;
        }
        merged.push_back(std::move(member));
        place.emplace(merged.back().first, merged.size() - 1);
    }
    members = std::move(merged);
}

// Builds a JSON value from nlohmann's event stream with an explicit stack, so nesting depth
// costs no recursion.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    // Set only when the outermost value is complete, and empty after a failed parse.
    std::optional<JSON> result;

    bool null() override { return put(nullptr); }
    bool boolean(bool b) override { return put(b); }
    bool number_integer(number_integer_t n) override { return put(n); }
    bool number_unsigned(number_unsigned_t n) override { return put(n); }
    bool number_float(number_float_t n, const string_t&) override { return put(n); }
    bool string(string_t& s) override { return put(std::move(s)); }
    // Returning false from any handler stops sax_parse with a failure.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(JSON::Object{}); }
    bool key(string_t& k) override {
        // The key waits in the frame until the next value of that object takes it.
        frames_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JSON::Array{}); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    struct Frame {
        std::variant<JSON::Array, JSON::Object> container;
        std::string key;
    };

    bool open(std::variant<JSON::Array, JSON::Object> container) {
        // A container nested deeper than JSON::maxDepth fails the whole parse.
        if (frames_.size() >= JSON::maxDepth) return false;
        frames_.push_back({std::move(container), {}});
        return true;
    }

    bool close() {
        // The finished container is popped and then put into its parent, or becomes the result.
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        if (auto* members = std::get_if<JSON::Object>(&frame.container)) {
            mergeRepeatedKeys(*members);
            return put(std::move(*members));
        }
        return put(std::move(std::get<JSON::Array>(frame.container)));
    }

    // Builds the value in its final place: moving a scalar JSON through a temporary trips
    // GCC 12's uninitialised-variant false positive.
    template <typename T>
    bool put(T&& value) {
        // No open frame means this is the top-level value.
        if (frames_.empty()) {
            result.emplace(std::forward<T>(value));
        } else if (auto* elements = std::get_if<JSON::Array>(&frames_.back().container)) {
            elements->emplace_back(std::forward<T>(value));
        } else {
            auto& members = std::get<JSON::Object>(frames_.back().container);
            // The key is moved out, and the next key event fills the frame's key again.
            members.emplace_back(std::move(frames_.back().key), std::forward<T>(value));
        }
        return true;
    }

    std::vector<Frame> frames_;
};

void encodeNumber(double value, std::string& out) {
    if (!std::isfinite(value)) throw JSON::EncodingError("A number that is not finite cannot be written as JSON.");
    // 42.0 is written as "42", and -0.0 as "0". Values with a fraction, or of 2^53 and beyond, go
    // to to_chars in its shortest round-trip form.
    if (std::trunc(value) == value && std::fabs(value) < twoTo53) {
        out += std::to_string(static_cast<long long>(value));
        return;
    }
    // 40 characters hold the shortest form of any double.
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

bool isPlainAscii(std::string_view s) {
    for (const unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

void encodeString(std::string_view raw, std::string& out) {
    std::string repaired;
    // ASCII text needs no copy, so only text with bytes of 0x80 and above is repaired.
    if (!isPlainAscii(raw)) {
        repaired = text::validUtf8(raw);
        raw = repaired;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

}  // namespace

// set keeps one entry per key, so {{"a",1},{"a",2}} gives a single "a" holding 2.
JSON JSON::object(std::initializer_list<std::pair<std::string, JSON>> members) {
    JSON result{Object{}};
    for (const auto& [key, value] : members) result.set(key, value);
    return result;
}

JSON JSON::array(std::initializer_list<JSON> elements) { return JSON(Array(elements)); }

std::optional<JSON> JSON::parse(std::string_view text) {
    Builder builder;
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                              nlohmann::json::input_format_t::json, true, false);
    if (!ok) return std::nullopt;
    return std::move(builder.result);
}

std::string JSON::encoded() const {
    std::string out;
    encode(out);
    return out;
}

void JSON::encode(std::string& out) const {
    switch (kind()) {
    case Kind::null: out += "null"; break;
    case Kind::boolean: out += *asBool() ? "true" : "false"; break;
    case Kind::number: encodeNumber(*asNumber(), out); break;
    case Kind::string: encodeString(*asString(), out); break;
    case Kind::array: {
        out += '[';
        bool first = true;
        for (const JSON& element : *asArray()) {
            if (!first) out += ',';
            first = false;
            element.encode(out);
        }
        out += ']';
        break;
    }
    case Kind::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : *asObject()) {
            if (!first) out += ',';
            first = false;
            encodeString(key, out);
            out += ':';
            value.encode(out);
        }
        out += '}';
        break;
    }
    }
}

// A linear search returns the first member with that key; a value that is not an object gives
// nullptr.
const JSON* JSON::member(std::string_view key) const {
    const Object* members = asObject();
    if (!members) return nullptr;
    for (const auto& [name, value] : *members) {
        if (name == key) return &value;
    }
    return nullptr;
}

bool JSON::isNonEmptyObject() const {
    const Object* members = asObject();
    return members && !members->empty();
}

void JSON::set(std::string key, JSON value) {
    // std::get throws std::bad_variant_access when this value is not an object.
    auto& members = std::get<Object>(value_);
    for (auto& [name, existing] : members) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    members.emplace_back(std::move(key), std::move(value));
}

std::optional<std::int64_t> JSON::intValue() const {
    if (const double* n = asNumber()) {
        if (!std::isfinite(*n)) return std::nullopt;
        // 2.5 becomes 3 and -2.5 becomes -3.
        const double rounded = std::round(*n);  // halves away from zero
        // 2^63 is exactly representable; anything at or beyond it saturates.
        if (rounded >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
        // -2^63 itself is exact and in range, hence < rather than <=.
        if (rounded < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(rounded);
    }
    // Strings count when they hold a decimal integer: "42" gives 42, while "4.2" or " 42" give
    // nothing.
    if (const std::string* s = asString()) return decimalInteger(*s);
    return std::nullopt;
}

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    // Only one sign is taken, so the digit check rejects "+-5".
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Read with the sign attached so that the most negative value is in range.
    std::string signedDigits = negative ? "-" : "";
    signedDigits += digits;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // Digits beyond int64, such as "9223372036854775808", fail here and give nothing, whereas
    // numbers saturate in intValue.
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

}  // namespace quillory::mcp
