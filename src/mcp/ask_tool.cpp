/*
 * Answers an ask_screen_history question from stored screen history. It reads the question, the
 * count, and an optional day and application. It then takes six times the count in text candidates
 * from the store and, when meaning search gives results, adds moments found by meaning that are
 * not already among them and that match the day and application. The two lists are interleaved,
 * AskContext picks the evidence, and each piece is written as its label and excerpt, separated by
 * blank lines.
 */
#include "core/retrieval/ask_context.h"
#include "core/retrieval/candidates.h"
#include "core/store/history_store.h"
#include "mcp/meaning.h"
#include "mcp/tools.h"

#include <unordered_set>

namespace quillory::mcp::Tools {

// Uses the shared meaning() instance.
std::string ask(const JSON& arguments, HistoryStore& store) { return ask(arguments, store, meaning()); }

std::string ask(const JSON& arguments, HistoryStore& store, Meaning& meaning) {
    const std::string question = requiredText(arguments, "ask_screen_history", "question");
    const std::int64_t count = limit(arguments, 10, 1, 40);
    const std::optional<double> day = parseDay(arguments);
    const std::optional<std::string> application = app(arguments);

    const std::vector<Memory> candidates = store.candidates(question, day, application, static_cast<int>(6 * count));
    std::vector<Memory> pool = candidates;
    std::unordered_set<std::string> foundByMeaning;
    // Without a result from meaning search, the pool stays the text candidates and no moment is
    // marked as found by meaning.
    if (const auto nearest = meaning.nearest(question, store, 3 * count)) {
        std::unordered_set<std::string> candidateIDs;
        for (const Memory& candidate : candidates) candidateIDs.insert(candidate.id);
        std::vector<std::string> fresh;
        for (const std::string& id : *nearest) {
            // IDs already among the candidates are left out so that no moment is fetched or listed
            // twice.
            if (!candidateIDs.contains(id)) fresh.push_back(id);
        }
        // Vectors do not know the day or application asked for; their moments are held to
        // them here. A moment deleted since the vectors were read simply does not come back.
        std::vector<Memory> matches;
        const Calendar calendar;
        for (Memory& moment : store.memories(fresh)) {
            if (moment.isWithin(day, application, calendar)) matches.push_back(std::move(moment));
        }
        // Only moments that passed the day and application check are marked, and the set goes to
        // AskContext::evidence with the pool.
        for (const Memory& match : matches) foundByMeaning.insert(match.id);
        pool = interleaved(candidates, matches);
    }

    const std::vector<Evidence> evidence =
        AskContext::evidence(pool, question, static_cast<int>(count), 420, 5000, foundByMeaning);
    // A fixed instruction is returned instead of empty text when no evidence survives.
    if (evidence.empty()) return "Nothing in the screen history mentions this. Say so rather than guessing.";
    std::string result;
    for (const Evidence& piece : evidence) {
        if (!result.empty()) result += "\n\n";
        result += AskContext::label(piece);
        result += '\n';
        result += piece.excerpt;
    }
    return result;
}

}  // namespace quillory::mcp::Tools
