/*
 * The search tool's handler. It reads the query, limit, day and app arguments, fetches the
 * matching moments from the store, and formats each one. Each moment gets a describe header line
 * and then a passage of its recognized text of up to 300, centred on the query's longer words.
 * Entries are separated by blank lines. describe writes the moment's local time, application,
 * title and link joined by middle dots.
 */
#include "core/retrieval/ask_context.h"
#include "core/store/history_store.h"
#include "core/text/unicode.h"
#include "core/time/local_calendar.h"
#include "mcp/tools.h"

#include <cmath>
#include <cstdio>

namespace quillory::mcp::Tools {
namespace {

// The words whose passage each moment shows: pieces between characters that are not
// letters, combining marks or digits (so ①, ² and Ⅻ part words), of at least three
// characters, lower-cased.
std::vector<std::string> passageWords(std::string_view query) {
    std::vector<std::string> out;
    for (const std::string& word : text::words(query, text::isLetterMarkOrDigit)) {
        // Words shorter than three characters are left out, so for "an error in db" only "error"
        // is used to place passages.
        if (text::graphemeCount(word) >= 3) out.push_back(text::lowercased(word));
    }
    return out;
}

}  // namespace

std::string search(const JSON& arguments, HistoryStore& store) {
    const std::string query = requiredText(arguments, "search_screen_history", "query");
    // Defaults to 20 and is clamped to 1 through 100, so 500 asks for 100 and 0 asks for 1.
    const std::int64_t count = limit(arguments, 20, 1, 100);
    const std::optional<double> day = parseDay(arguments);
    const std::optional<std::string> application = app(arguments);

    const std::vector<Memory> moments = store.fetch(query, day, application, static_cast<int>(count), true);
    if (moments.empty()) return "Nothing in the screen history matches \u201c" + query + "\u201d.";

    const std::vector<std::string> words = passageWords(query);
    std::string result;
    for (const Memory& moment : moments) {
        if (!result.empty()) result += "\n\n";
        result += describe(moment);
        result += '\n';
        result += AskContext::passage(moment.text, words, 300);
    }
    return result;
}

std::string describe(const Memory& memory) {
    const WallTime time = Calendar().wallTime(memory.timestamp);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", time.date.year, time.date.month,
                  time.date.day, time.hour, time.minute, static_cast<int>(std::floor(time.second)));
    std::string line = stamp;
    line += " \u00b7 ";
    line += memory.appName;
    if (!memory.title.empty()) line += " \u00b7 " + memory.title;
    if (!memory.link.empty()) line += " \u00b7 " + memory.link;
    return line;
}

}  // namespace quillory::mcp::Tools
