/*
 * Turns the model's filters, counts and error states into the empty state's symbol, title, detail
 * sentence and single action. EmptyContent::of first checks the blocking cases in a fixed order (a
 * damaged history in the Ask lens, a failed list, an unreadable history that cannot be browsed)
 * and returns early with a warning symbol. Otherwise it names the chosen day through chosenDay and
 * counts hits on other days through matchesElsewhere. It then lets titleOf and detailOf pick the
 * wording, and picks the action by priority, so the first case that applies wins.
 */
#include "app/views/workspace/states/empty_content.h"

#include "app/look/formats.h"
#include "core/time/local_calendar.h"

#include <QCoreApplication>

namespace quillory {
namespace {

// Every sentence of this file is looked up in the "EmptyState" translation context.
QString tr(const char* text) { return QCoreApplication::translate("EmptyState", text); }

QString titleOf(const EmptyContent::Inputs& inputs, const EmptyContent::ChosenDay& day) {
    // A typed search outranks every filter: with any query the title is the same, whatever the day
    // or application.
    if (!inputs.query.isEmpty()) return tr("No moments found");
    using Kind = EmptyContent::ChosenDay::Kind;
    // Without an application filter every Kind returns inside this switch, so the code below reads
    // *inputs.appFilter only when a filter is set.
    if (!inputs.appFilter) {
        switch (day.kind) {
        case Kind::allHistory: return tr("Nothing was saved in your history");
        case Kind::today: return tr("Nothing was saved today");
        case Kind::yesterday: return tr("Nothing was saved yesterday");
        case Kind::otherDay: return tr("Nothing was saved on %1").arg(day.label);
        }
    }
    const QString app = QString::fromStdString(*inputs.appFilter);
    switch (day.kind) {
    case Kind::allHistory: return tr("Nothing from %1 in your history").arg(app);
    case Kind::today: return tr("Nothing from %1 today").arg(app);
    case Kind::yesterday: return tr("Nothing from %1 yesterday").arg(app);
    // otherDay leaves the switch for the final return, which takes the day's label as its second
    // argument.
    case Kind::otherDay: break;
    }
    return tr("Nothing from %1 on %2").arg(app, day.label);
}

QString elsewhere(const EmptyContent::ChosenDay& day, std::int64_t matches) {
    using Kind = EmptyContent::ChosenDay::Kind;
    // Exactly one match takes the singular sentence with the digit written in; 0 never gets here,
    // since detailOf calls this only with matches >= 1.
    if (matches == 1) {
        switch (day.kind) {
        case Kind::today: return tr("Nothing today, but 1 screenshot matches on other days.");
        case Kind::yesterday: return tr("Nothing yesterday, but 1 screenshot matches on other days.");
        // Only otherDay reaches default: without a chosen day matchesElsewhere returns 0, so
        // allHistory never gets here.
        default: return tr("Nothing on %1, but 1 screenshot matches on other days.").arg(day.label);
        }
    }
    // Two or more matches: the number goes through Formats::count before it fills the plural
    // sentence.
    const QString count = Formats::count(matches);
    switch (day.kind) {
    case Kind::today: return tr("Nothing today, but %1 screenshots match on other days.").arg(count);
    case Kind::yesterday: return tr("Nothing yesterday, but %1 screenshots match on other days.").arg(count);
    default: return tr("Nothing on %1, but %2 screenshots match on other days.").arg(day.label, count);
    }
}

QString detailOf(const EmptyContent::Inputs& inputs, const EmptyContent::ChosenDay& day, std::int64_t matches) {
    // detailOf is reached with `unavailable` set only when the history is still browsable (of
    // returns earlier otherwise), so this sentence outranks a typed query.
    if (inputs.unavailable) {
        return tr("Browsing by day still works, but search by words does not: the history database is damaged.");
    }
    // With a query: hits on other days first, then a meaning search already done, then the offer
    // of one when it is ready.
    if (!inputs.query.isEmpty()) {
        if (matches >= 1) return elsewhere(day, matches);
        if (inputs.listedByMeaning) return tr("Nothing close enough in meaning either. Try another phrase, date, or application.");
        if (inputs.meaningIsReady) {
            return tr("No screenshot has those words on it. Quillory can look for the ones that were about this instead.");
        }
        return tr("Try another phrase, date, or application.");
    }
    // With neither a search nor an application filter, the hint depends only on whether recording
    // is on.
    if (!inputs.appFilter) {
        return inputs.isRecording ? tr("Pick another day, or jump to the newest screenshots.")
                                  : tr("Recording is off, so nothing new is being saved.");
    }
    const QString app = QString::fromStdString(*inputs.appFilter);
    using Kind = EmptyContent::ChosenDay::Kind;
    switch (day.kind) {
    case Kind::allHistory: return tr("No %1 screenshots in your history.").arg(app);
    case Kind::today: return tr("No %1 screenshots today.").arg(app);
    case Kind::yesterday: return tr("No %1 screenshots yesterday.").arg(app);
    case Kind::otherDay: break;
    }
    return tr("No %1 screenshots on %2.").arg(app, day.label);
}

}  // namespace

// No day filter gives the default ChosenDay, allHistory with an empty label; only otherDay carries
// a label.
EmptyContent::ChosenDay EmptyContent::chosenDay(std::optional<double> day, double now) {
    if (!day) return {};
    switch (Formats::relativeDay(*day, now)) {
    case Formats::RelativeDay::today: return {ChosenDay::today, {}};
    case Formats::RelativeDay::yesterday: return {ChosenDay::yesterday, {}};
    case Formats::RelativeDay::other: break;
    }
    return {ChosenDay::otherDay, Formats::monthDay(*day)};
}

std::int64_t EmptyContent::matchesElsewhere(const Inputs& inputs) {
    // All three are needed: a query to match, a chosen day to look beyond, and per-day counts to
    // add up.
    if (inputs.query.isEmpty() || !inputs.day || !inputs.dayMatches) return 0;
    // The chosen day is brought to its day start so it can equal a key of dayMatches. Example:
    // dayMatches {D1: 3, D2: 4} with the chosen day inside D2 gives 3.
    const double start = Calendar().startOfDay(*inputs.day);
    std::int64_t total = 0;
    for (const auto& [day, count] : *inputs.dayMatches) {
        if (day != start) total += count;
    }
    return total;
}

std::optional<double> EmptyContent::latestDayWithHistory(const Inputs& inputs) {
    // The chosen day is left out so "Go to" never points at the day already shown; with no chosen
    // day, start is empty and no key equals it.
    const std::optional<double> start = inputs.day ? std::optional(Calendar().startOfDay(*inputs.day)) : std::nullopt;
    std::optional<double> latest;
    for (const auto& [day, count] : inputs.days) {
        // Days counted 0 are skipped, and the largest remaining key wins. Example: {D1: 2, D2: 0,
        // D3: 5} with D3 chosen gives D1.
        if (count >= 1 && day != start && (!latest || day > *latest)) latest = day;
    }
    return latest;
}

EmptyContent EmptyContent::of(const Inputs& inputs) {
    EmptyContent content;
    const bool searched = !inputs.query.isEmpty();
    const bool damagedButBrowsable = inputs.unavailable && inputs.browsable;
    // The Ask lens comes first: while the history is damaged but browsable, no question can be
    // searched, whatever else applies.
    if (inputs.asking && damagedButBrowsable) {
        content.symbol = QStringLiteral("exclamationmark.triangle");
        content.title = tr("Questions cannot be searched");
        content.detail = tr("Questions are searched by their words, and search by words does not work while the "
                            "history database is damaged. Browsing by day still works in Moments and Timeline.");
        content.action = Action::none;
        return content;
    }
    // A failure is shown unless there is no search and the history is unavailable and not
    // browsable; that case falls to the next branch, which gives the unavailability reason
    // instead.
    if (inputs.failure && (searched || !inputs.unavailable || inputs.browsable)) {
        content.symbol = QStringLiteral("exclamationmark.triangle");
        content.title = searched ? tr("The search could not be done") : tr("The screenshots could not be listed");
        content.detail = *inputs.failure;
        // All history is offered only where it can be listed: never a way to an unavailable one.
        content.action = searched && inputs.browsable ? Action::showAllHistory : Action::none;
        return content;
    }
    // The detail is the stored reason itself, and no action is offered because nothing can be
    // listed.
    if (inputs.unavailable && !inputs.browsable) {
        content.symbol = QStringLiteral("exclamationmark.triangle");
        content.title = tr("History is unavailable");
        content.detail = *inputs.unavailable;
        content.action = Action::none;
        return content;
    }
    const ChosenDay day = chosenDay(inputs.day, inputs.now);
    const std::int64_t matches = matchesElsewhere(inputs);
    content.symbol = inputs.query.isEmpty() ? QStringLiteral("calendar") : QStringLiteral("magnifyingglass");
    content.title = titleOf(inputs, day);
    content.detail = detailOf(inputs, day, matches);
    // A day to go to is looked for only without a search and without an application filter;
    // otherwise latest stays empty.
    const std::optional<double> latest = inputs.query.isEmpty() && !inputs.appFilter ? latestDayWithHistory(inputs)
                                                                                      : std::nullopt;
    // Priority: hits on other days, then clearing the application filter, then the latest day with
    // screenshots, then a meaning search (ready, not yet done, history readable), else
    // showAllHistory. Example: a search with no hits, meaning ready and not yet listed by meaning
    // gives searchByMeaning.
    if (matches >= 1) {
        content.action = Action::searchAllHistory;
    } else if (inputs.query.isEmpty() && inputs.appFilter) {
        content.action = Action::showAllApplications;
    } else if (latest) {
        content.action = Action::goToDay;
        content.goTo = latest;
        content.goToLabel = Formats::shortMonthDay(*latest);
    } else if (inputs.meaningIsReady && !inputs.listedByMeaning && !inputs.query.isEmpty() && !inputs.unavailable) {
        content.action = Action::searchByMeaning;
    } else {
        content.action = Action::showAllHistory;
    }
    return content;
}

}  // namespace quillory
