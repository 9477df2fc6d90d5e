#include "core/retrieval/day_sessions.h"
#include "core/store/history_store.h"
#include "core/store/store_error.h"
#include "core/time/date_format.h"
#include "core/time/local_calendar.h"
#include "mcp/tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace quillory::mcp::Tools {
namespace {

// "2024-03-09 (Saturday)": the local date and its weekday in the user's language.
std::string dayLabel(double start) {
    const CivilDate date = Calendar().date(start);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return std::string(text) + " (" + formatSkeleton(start, "EEEE") + ")";
}

std::string block(const Session& session, const Session* previous) {
    std::string out;
    if (previous && !session.continues) out += "  (away " + minutes(session.start - previous->end) + ")\n";
    out += clock(session.start) + "\u2013" + clock(session.end) + "  ";
    for (std::size_t i = 0; i < session.apps.size() && i < 3; ++i) {
        if (i > 0) out += ", ";
        out += session.apps[i].name + " (" + std::to_string(session.apps[i].count) + ")";
    }
    out += "  \u00b7 " + std::to_string(session.count()) + " screenshots";
    if (!session.titles.empty()) {
        out += "\n    ";
        for (std::size_t i = 0; i < session.titles.size(); ++i) {
            if (i > 0) out += " \u00b7 ";
            out += session.titles[i];
        }
    }
    return out;
}

// Whether damage lies where a day's list is read from: anywhere but the search index, the totals
// and the search by meaning, which it never reads (the application still browses days then).
bool listIsDamaged(const std::vector<std::string>& parts) {
    return std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
        return part != "memory_search" && part != "memory_slots" && part != "embeddings";
    });
}

}  // namespace

std::string day(const JSON& arguments, HistoryStore& store) {
    const std::optional<double> asked = parseDay(arguments);
    const double start = asked ? *asked : Calendar().startOfDay(static_cast<double>(std::time(nullptr)));
    const std::vector<Memory> moments = store.fetch("", start, std::nullopt, 86400, false);
    // Nothing recorded is told only of a history known to be sound: the list of a day reads no
    // more than that day, so the check beside the store is waited for.
    const std::vector<std::string> damage = moments.empty() ? store.waitForCheck() : store.damageFound();
    if (!damage.empty() && (moments.empty() || listIsDamaged(damage))) {
        throw StoreError(HistoryStore::damageMessage(damage), SQLITE_CORRUPT);
    }
    const std::string label = dayLabel(start);
    if (moments.empty()) return "Nothing was recorded on " + label + ".";

    const std::vector<Session> sessions = DaySessions::sessions(moments, 600, 3600, 4);
    std::string out = label + ": " + std::to_string(moments.size()) + " screenshots in " +
                      std::to_string(sessions.size()) + (sessions.size() == 1 ? " stretch" : " stretches");
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        out += "\n\n";
        out += block(sessions[i], i > 0 ? &sessions[i - 1] : nullptr);
    }
    return out;
}

// A 12-hour clock without its AM or PM would make 09:00 and 21:00 read alike, so the hours
// run from 00 to 23 in every locale, as the search tool writes them.
std::string clock(double time) { return formatSkeleton(time, "HHmm"); }

std::string minutes(double seconds) {
    // Durations come from stored times; anything not finite reads as no time at all.
    const long long n = std::isfinite(seconds) ? std::llround(seconds) : 0;
    if (n < 60) return "1 min";
    const long long wholeMinutes = n / 60;
    if (n < 3600) return std::to_string(wholeMinutes) + " min";
    const long long hours = wholeMinutes / 60;
    const long long rest = wholeMinutes % 60;
    if (rest == 0) return std::to_string(hours) + " h";
    return std::to_string(hours) + " h " + std::to_string(rest) + " min";
}

}  // namespace quillory::mcp::Tools
