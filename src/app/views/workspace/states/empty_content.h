// What the empty state says and offers when the library holds screenshots but nothing is
// listed: why (a search without hits, a day or an application without screenshots, a search
// by meaning that found nothing, recording switched off) and the one action most likely to
// bring screenshots back. Worked out from the model's filters and counts alone. A history that
// cannot be read is no empty one: then it says that the history is unavailable, and why, and
// offers nothing. Nor is a search that failed: it says the search could not be done, and why,
// and offers all history where that can still be listed. A damaged history that can still be
// listed by day says so on a day without screenshots, and that search by words does not work;
// in the Ask lens, that no question can be searched.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quillory {

struct EmptyContent {
    // The day filter, for the wording.
    struct ChosenDay {
        enum Kind { allHistory, today, yesterday, otherDay };
        Kind kind = allHistory;
        // The day's month and day ("March 5") for otherDay.
        QString label;
        bool operator==(const ChosenDay&) const = default;
    };

    // What the model holds that the wording reads. Day keys are local day starts.
    struct Inputs {
        QString query;
        std::optional<double> day;
        std::optional<std::string> appFilter;
        std::map<double, std::int64_t> days;
        std::optional<std::map<double, std::int64_t>> dayMatches;
        bool listedByMeaning = false;
        bool meaningIsReady = false;
        bool isRecording = false;
        // Why the history cannot be read, when it cannot (also when only its search cannot).
        std::optional<QString> unavailable;
        // Screenshots can still be listed by day, whatever `unavailable` says.
        bool browsable = true;
        // The Ask lens, where no question can be searched while `unavailable` says why.
        bool asking = false;
        // Why the list for the search and filters could not be read, when it could not.
        std::optional<QString> failure;
        // Now, for today and yesterday.
        double now = 0;
    };

    // The buttons under the text; searchByMeaning also offers "Show all history" as a plain
    // second button; none shows no button.
    enum class Action { searchAllHistory, showAllApplications, goToDay, searchByMeaning, showAllHistory, none };

    // "magnifyingglass" while a search is typed, else "calendar"; "exclamationmark.triangle"
    // while the history or the list cannot be read.
    QString symbol;
    QString title;
    QString detail;
    Action action = Action::showAllHistory;
    // The day "Go to" lists (a key of the day counts), with its short label ("Mar 5").
    std::optional<double> goTo;
    QString goToLabel;

    static EmptyContent of(const Inputs& inputs);

    static ChosenDay chosenDay(std::optional<double> day, double now);
    // Matches of the search on days other than the chosen one: 0 without a search, without a
    // chosen day or without counts by day.
    static std::int64_t matchesElsewhere(const Inputs& inputs);
    // The latest day other than the chosen one with a screenshot.
    static std::optional<double> latestDayWithHistory(const Inputs& inputs);
};

}  // namespace quillory
