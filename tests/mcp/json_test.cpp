/*
 * Checks the JSON value type the MCP server reads and writes messages with. It covers how numbers
 * and strings are encoded, compact output in member order, strict parsing of exactly one value, a
 * nesting limit, repeated keys, member lookup and integer conversion. Most tests run a table of
 * cases, and encoded text is parsed back to check it stays readable.
 */
#include "mcp/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using quillory::mcp::JSON;

// Integral values, 2^53 included, print without a fraction and -0.0 prints as 0; others take a
// decimal point or a two-digit exponent, as -1.25e-07 shows. The readback passes for -0.0 since
// 0.0 compares equal to it.
TEST(Json, WritesIntegralNumbersWithoutFraction) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {7.0, "7"},
        {-32700, "-32700"},
        {-0.0, "0"},
        {9007199254740991.0, "9007199254740991"},
        {-9007199254740991.0, "-9007199254740991"},
        {7.5, "7.5"},
        {0.1, "0.1"},
        {-1.25e-7, "-1.25e-07"},
        {1e300, "1e+300"},
        {9007199254740992.0, "9007199254740992"},
    };
    for (const auto& c : cases) {
        const std::string text = JSON(c.value).encoded();
        EXPECT_EQ(text, c.text) << c.value;
        // Whatever the form, it must read back as the same double.
        EXPECT_EQ(*JSON::parse(text)->asNumber(), c.value) << text;
    }
}

TEST(Json, NonFiniteNumbersCannotBeWritten) {
    // Infinity and NaN have no JSON form, so encoding throws, also from inside an array.
    EXPECT_THROW(JSON(std::numeric_limits<double>::infinity()).encoded(), JSON::EncodingError);
    EXPECT_THROW(JSON::array({1, std::nan("")}).encoded(), JSON::EncodingError);
}

TEST(Json, WritesStringsAsValidEscapedUtf8) {
    const struct {
        std::string value;
        std::string text;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"a\nb\r\tc\b\f", "\"a\\nb\\r\\tc\\b\\f\""},
        {std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
        {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80\""},
        {"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},
        {"cut \xe2\x80", "\"cut \xef\xbf\xbd\""},
        {"\xed\xa0\x80 surrogate", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd surrogate\""},
    };
    for (const auto& c : cases) {
        const std::string text = JSON(c.value).encoded();
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(JSON::parse(text).has_value()) << text;
    }
    // Keys are strings too.
    EXPECT_EQ(JSON::object({{"k\xff", 1}}).encoded(), "{\"k\xef\xbf\xbd\":1}");
}

// Members keep their given order with no spaces, and both nullptr and a default JSON encode as
// null.
TEST(Json, WritesCompactlyInMemberOrder) {
    const JSON value = JSON::object({
        {"jsonrpc", "2.0"},
        {"id", nullptr},
        {"result", JSON::object({{"list", JSON::array({true, false, JSON(), "x", JSON::object()})}})},
    });
    EXPECT_EQ(value.encoded(), R"({"jsonrpc":"2.0","id":null,"result":{"list":[true,false,null,"x",{}]}})");
}

TEST(Json, ReadsEachFormIntoItsOwnKind) {
    EXPECT_EQ(JSON::parse("null")->kind(), JSON::Kind::null);
    EXPECT_EQ(JSON::parse("true")->kind(), JSON::Kind::boolean);
    EXPECT_EQ(JSON::parse("1")->kind(), JSON::Kind::number);
    EXPECT_EQ(JSON::parse("0")->kind(), JSON::Kind::number);
    EXPECT_EQ(JSON::parse("18446744073709551615")->kind(), JSON::Kind::number);
    EXPECT_EQ(JSON::parse("-9223372036854775808")->kind(), JSON::Kind::number);
    EXPECT_EQ(JSON::parse(" \"s\" ")->kind(), JSON::Kind::string);
    EXPECT_EQ(JSON::parse("[]")->kind(), JSON::Kind::array);
    EXPECT_EQ(JSON::parse("{}")->kind(), JSON::Kind::object);
    EXPECT_EQ(*JSON::parse("\"\\u00e9\\ud83d\\ude00\"")->asString(), "\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(Json, RejectsWhatIsNotExactlyOneValue) {
    // Each text breaks one rule: it is empty or blank, has an unclosed value, a trailing or
    // missing comma, two values, a partial literal, single quotes, an unquoted key, a leading
    // zero, NaN, a bad byte, a lone surrogate escape, a comment or trailing text.
    for (const char* text : {"", " ", "{", "{\"a\":1,}", "[1 2]", "{} {}", "tru", "'a'", "{a:1}", "01", "NaN",
                             "\"\xff\"", "\"\\ud800\"", "// note\n{}", "{\"a\":1}x"}) {
        EXPECT_FALSE(JSON::parse(text).has_value()) << text;
    }
}

TEST(Json, NestingBeyondTheLimitIsUnreadableNotACrash) {
    const std::size_t fine = JSON::maxDepth;
    // maxDepth levels parse; a million must give no value rather than crash.
    EXPECT_TRUE(JSON::parse(std::string(fine, '[') + std::string(fine, ']')).has_value());
    const std::size_t deep = 1'000'000;
    EXPECT_FALSE(JSON::parse(std::string(deep, '[') + std::string(deep, ']')).has_value());
}

TEST(Json, RepeatedKeysKeepTheFirstPlaceAndTheLastValue) {
    // The repeated a stays before b but takes the last value, 3.
    const auto value = JSON::parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->encoded(), R"({"a":3,"b":2})");
}

TEST(Json, MembersOfObjectsOnly) {
    const auto value = JSON::parse(R"({"name":"x","n":null})");
    EXPECT_EQ(*value->member("name")->asString(), "x");
    EXPECT_TRUE(value->member("n")->isNull());
    // member gives nullptr for a missing key and for any non-object, but a key holding null gives
    // a value whose isNull is true.
    EXPECT_EQ(value->member("missing"), nullptr);
    EXPECT_EQ(JSON::parse(R"(["name"])")->member("name"), nullptr);
    EXPECT_TRUE(value->isNonEmptyObject());
    EXPECT_FALSE(JSON::object().isNonEmptyObject());
    EXPECT_FALSE(JSON::array({1}).isNonEmptyObject());
}

// Numbers round half away from zero and saturate at the int64 limits, so 2.5 gives 3 and 1e30
// gives the maximum, while non-finite numbers give nothing. Strings may have a sign and leading
// zeros but only ASCII digits, with no spaces, fraction or exponent, and overflow gives nothing
// instead of saturating. Booleans, null and arrays give nothing.
TEST(Json, IntValue) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const struct {
        JSON value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {7, 7},
        {7.0, 7},
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {1e30, max},
        {-1e30, min},
        {9223372036854775807.0, max},  // rounds to 2^63
        {-9223372036854775808.0, min},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::nan(""), std::nullopt},
        {"7", 7},
        {"+7", 7},
        {"-12", -12},
        {"007", 7},
        {"9223372036854775807", max},
        {"-9223372036854775808", min},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"7.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\xd9\xa7", std::nullopt},  // an Arabic-Indic seven is not an ASCII digit
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {JSON::array({7}), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.intValue(), c.expected) << c.value.encoded();
    }
}
