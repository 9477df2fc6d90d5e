/*
 * Holds the tool catalogue, the dispatch by tool name, and the argument readers the tool handlers
 * share. all builds the catalogue once, listing search, ask and day in that order. run finds the
 * handler by name in a fixed table and calls it with the raw arguments and the store. The readers
 * treat arguments that are not an object, or are an empty object, as having no members. Bad input
 * is reported by throwing StoreError, whose message the server sends back as an error reply.
 */
#include "mcp/tools.h"

#include "core/store/store_error.h"
#include "core/text/unicode.h"
#include "core/time/local_calendar.h"

#include <algorithm>
#include <array>

namespace quillory::mcp::Tools {
namespace {

using Handler = std::string (*)(const JSON&, HistoryStore&);

struct Tool {
    std::string_view name;
    Handler handler;
};

// run looks names up only in this table, so a tool listed in the catalogue needs a matching entry
// here.
constexpr std::array<Tool, 3> handlers = {{
    {"search_screen_history", &search},
    {"ask_screen_history", &ask},
    {"screen_history_day", &day},
}};

JSON property(std::string_view type, std::string_view description) {
    return JSON::object({{"type", type}, {"description", description}});
}

JSON buildCatalogue() {
    JSON search = JSON::object({
        {"name", "search_screen_history"},
        {"description",
         "Find moments in the user's own screen history \u2014 screenshots Quillory saved of their computer, with the "
         "text read off them. Use this when they refer to something they saw, read or worked on and you do not "
         "have it: \"the error I saw earlier\", \"that pricing page\", \"what was in the invoice\". Every word of "
         "the query must appear, so use the words that would have been on the screen rather than a description "
         "of it."},
        {"inputSchema",
         JSON::object({
             {"type", "object"},
             {"properties",
              JSON::object({
                  {"query", property("string", "Words that were on the screen.")},
                  {"day", property("string", "One local day, as YYYY-MM-DD. Omit for the whole history.")},
                  {"app", property("string", "An application name, exactly as the desktop shows it.")},
                  {"limit", property("integer", "Moments to return. Default 20.")},
              })},
             {"required", JSON::array({"query"})},
         })},
    });
    JSON ask = JSON::object({
        {"name", "ask_screen_history"},
        {"description",
         "Ask a question of the user's screen history and get back the moments that answer it, each with the "
         "passage of recognized text around what was asked. Unlike search_screen_history this matches any of "
         "the question's words and ranks by relevance, so it works with a question phrased the way a person "
         "would say it. Prefer it when you are looking for an answer rather than a specific screen. The "
         "passages are what the user's screen said; read them and answer from them, and say so when they do "
         "not contain the answer. Where the library has been read by an embedding model, this also finds "
         "screenshots that were about the question without using any of its words."},
        {"inputSchema",
         JSON::object({
             {"type", "object"},
             {"properties",
              JSON::object({
                  {"question", property("string", "The question, in plain language.")},
                  {"day", property("string", "One local day, as YYYY-MM-DD.")},
                  {"app", property("string", "An application name.")},
                  {"limit", property("integer", "Moments to return. Default 10.")},
              })},
             {"required", JSON::array({"question"})},
         })},
    });
    JSON day = JSON::object({
        {"name", "screen_history_day"},
        {"description",
         "What a day on the user's computer was spent on: each stretch of work in order, with when it started, how "
         "long it ran, which applications, the windows that were open and how long they were away in between. "
         "Use it for \"what was I doing yesterday\", for writing up a day, or to get your bearings before "
         "searching. Returns no recognized text, so it is cheap."},
        {"inputSchema",
         JSON::object({
             {"type", "object"},
             {"properties",
              JSON::object({
                  {"day", property("string", "A local day as YYYY-MM-DD. Defaults to today.")},
              })},
         })},
    });
    // The catalogue lists the tools in this order.
    return JSON::array({std::move(search), std::move(ask), std::move(day)});
}

const JSON* argument(const JSON& arguments, std::string_view key) {
    // Anything but a non-empty object yields nullptr for every key, so every argument reads as
    // absent.
    return arguments.isNonEmptyObject() ? arguments.member(key) : nullptr;
}

// The date form the day argument is read in: four-digit year, then month and day of one or
// two digits each, in range, joined by hyphens and nothing around them.
std::optional<CivilDate> readDate(std::string_view text) {
    // Reads at most maxDigits digits and fails when fewer than minDigits were found. On success it
    // consumes the digits from text, so the next reader starts after them.
    auto number = [&text](std::size_t minDigits, std::size_t maxDigits) -> std::optional<int> {
        std::size_t n = 0;
        int value = 0;
        while (n < text.size() && n < maxDigits && text[n] >= '0' && text[n] <= '9') value = value * 10 + (text[n++] - '0');
        if (n < minDigits) return std::nullopt;
        text.remove_prefix(n);
        return value;
    };
    auto hyphen = [&text]() {
        if (text.empty() || text.front() != '-') return false;
        text.remove_prefix(1);
        return true;
    };
    // "20245-01-01" reads year 2024 and then finds "5" where a hyphen must be, so it fails;
    // "2024-3-7" is accepted as 2024, 3, 7.
    const auto year = number(4, 4);
    if (!year || !hyphen()) return std::nullopt;
    const auto month = number(1, 2);
    if (!month || !hyphen()) return std::nullopt;
    const auto day = number(1, 2);
    if (!day || !text.empty()) return std::nullopt;
    // Days up to 31 pass for every month here, so "2024-02-31" is accepted; parseDay rejects it
    // afterwards.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return CivilDate{*year, *month, *day};
}

}  // namespace

const JSON& all() {
    // The static is built on the first call only; later calls return the same catalogue.
    static const JSON catalogue = buildCatalogue();
    return catalogue;
}

std::string run(std::string_view name, const JSON& arguments, HistoryStore& store) {
    for (const Tool& tool : handlers) {
        if (tool.name == name) return tool.handler(arguments, store);
    }
    // An unknown or empty name throws, and the server answers it as a failure.
    throw StoreError("Unknown tool " + std::string(name));
}

std::string requiredText(const JSON& arguments, std::string_view tool, std::string_view key) {
    const JSON* value = argument(arguments, key);
    const std::string* text = value ? value->asString() : nullptr;
    // Every character takes at least one byte: only a longer text needs counting.
    if (text && text->size() > longestText) {
        // Grapheme clusters are what the first message calls characters.
        if (text::graphemeCount(*text) > longestText) {
            throw StoreError(std::string(tool) + " takes a " + std::string(key) + " of at most " +
                             grouped(longestText) + " characters.");
        }
        // Every byte but those that continue a code point begins one.
        const auto codePoints = static_cast<std::size_t>(
            std::count_if(text->begin(), text->end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        if (codePoints > longestTextCodePoints) {
            throw StoreError(std::string(tool) + " takes a " + std::string(key) + " of at most " +
                             grouped(longestTextCodePoints) + " Unicode code points.");
        }
    }
    // Every Unicode white-space character counts as blank, line breaks included: a query of
    // line breaks alone would otherwise filter nothing and list the newest moments.
    if (!text || text::isBlank(*text)) throw StoreError(std::string(tool) + " needs a " + std::string(key) + ".");
    return *text;
}

std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // Commas are inserted from the right so that earlier positions stay valid. For 1048576, the
    // first comma goes in at 4 ("1048,576") and the next at 1 ("1,048,576"), and then at is 1 and
    // the loop stops.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

std::int64_t limit(const JSON& arguments, std::int64_t fallback, std::int64_t lowest, std::int64_t highest) {
    const JSON* value = argument(arguments, "limit");
    // intValue rounds numbers and reads decimal strings, so 7.5 gives 8 and "7" gives 7. Any other
    // kind, such as true, falls back to the default. The result is then clamped into lowest
    // through highest.
    const std::optional<std::int64_t> given = value ? value->intValue() : std::nullopt;
    return std::clamp(given.value_or(fallback), lowest, highest);
}

std::optional<std::string> app(const JSON& arguments) {
    const JSON* value = argument(arguments, "app");
    // A value that is not a string is ignored, while an empty string is passed on as the app name.
    if (value && value->asString()) return *value->asString();
    return std::nullopt;
}

std::optional<double> parseDay(const JSON& arguments) {
    const JSON* value = argument(arguments, "day");
    const std::string* text = value ? value->asString() : nullptr;
    // A missing, non-string or empty day means no day.
    if (!text || text->empty()) return std::nullopt;

    const auto date = readDate(*text);
    if (!date) throw StoreError(*text + " is not a date Quillory can read. Days are YYYY-MM-DD.");
    // Calendar arithmetic carries an overlong day into the next month; the check below
    // catches that and anything else that reads as another day than the text names.
    const Calendar calendar;
    // The day's start goes through the calendar and back to a date. An impossible day such as
    // "2024-02-30" lands on another date, here March 1.
    const double start = calendar.startOf(*date);
    const CivilDate landed = calendar.date(start);

    // readDate already guaranteed three hyphen-separated numbers, so this split recovers exactly
    // the year, month and day as typed. For "2024-02-30" it gives 2024, 2, 30, which differs from
    // the landed 2024, 3, 1, so the day is rejected.
    std::vector<std::int64_t> numbers;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t hyphen = rest.find('-');
        const std::string_view piece = rest.substr(0, hyphen);
        if (const auto n = decimalInteger(piece)) numbers.push_back(*n);
        if (hyphen == std::string_view::npos) break;
        rest.remove_prefix(hyphen + 1);
    }
    if (numbers.size() != 3 || numbers[0] != landed.year || numbers[1] != landed.month || numbers[2] != landed.day) {
        throw StoreError(*text + " is not a day on the calendar. Days are YYYY-MM-DD.");
    }
    // The start of the named local day, as calendar.startOf gives it.
    return start;
}

}  // namespace quillory::mcp::Tools
