// The three tools quillory-mcp offers: their catalogue, dispatch and argument reading, and
// the handlers. Every failure of a tool is a StoreError carrying the text the assistant sees.
#pragma once

#include "core/store/memory.h"
#include "mcp/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {
class HistoryStore;
}

namespace quillory::mcp::Tools {

// The catalogue answered to "tools/list": search_screen_history, ask_screen_history and
// screen_history_day, in this order, each with its description and input schema.
const JSON& all();

// Runs the tool named `name` (case-sensitive) and returns its text.
std::string run(std::string_view name, const JSON& arguments, HistoryStore& store);

// --- Reading arguments (an arguments value that is no object, or an empty one, holds none) ---

// The longest query or question a tool takes, in characters: far beyond what an assistant
// asks, and short enough that no call is held up by the words of one.
constexpr std::size_t longestText = 2000;
// And in code points: a character may carry any number of marks, each searched as any letter.
constexpr std::size_t longestTextCodePoints = 8000;

// The required text argument `key` of the tool `tool`: a string with something other than
// white space in it, returned as it came (untrimmed). Otherwise throws StoreError with
// "<tool> needs a <key>.", or, for a text of more than `longestText` characters,
// "<tool> takes a <key> of at most 2,000 characters.", or, for one of more than
// `longestTextCodePoints` code points, "<tool> takes a <key> of at most 8,000 Unicode code
// points.".
std::string requiredText(const JSON& arguments, std::string_view tool, std::string_view key);
// "limit" read with JSON::intValue, `fallback` when absent or unreadable, then clamped.
std::int64_t limit(const JSON& arguments, std::int64_t fallback, std::int64_t lowest, std::int64_t highest);
// "app" when it is a string (even an empty one).
std::optional<std::string> app(const JSON& arguments);
// The start of the local day that "day" names as YYYY-MM-DD; none when there is no
// non-empty "day" string. A date whose midnight does not exist starts at its first existing
// instant. Throws StoreError when the text is no date or names another day than it reads.
std::optional<double> parseDay(const JSON& arguments);

// --- The tools ---

// search_screen_history: moments that hold every word of the query, newest first.
std::string search(const JSON& arguments, HistoryStore& store);
// One line for a moment: local "YYYY-MM-DD HH:MM:SS", the application, and the window title
// and page address when present, joined with " · ".
std::string describe(const Memory& memory);

class Meaning;

// ask_screen_history: numbered evidence for a question, from the keyword candidates and,
// where the library holds vectors, the moments nearest in meaning (the process's cache).
std::string ask(const JSON& arguments, HistoryStore& store);
std::string ask(const JSON& arguments, HistoryStore& store, Meaning& meaning);

// screen_history_day: a day as stretches of work.
std::string day(const JSON& arguments, HistoryStore& store);
// Hour and minute in the local zone, in the locale's pattern on the 24-hour clock ("21:05").
std::string clock(double time);
// A whole number with a comma between groups of three digits: "1,048,576".
std::string grouped(std::uint64_t n);
// A duration in words, rounded to whole seconds: "1 min" below two minutes, whole minutes
// below an hour, then "2 h" or "2 h 5 min".
std::string minutes(double seconds);

}  // namespace quillory::mcp::Tools
