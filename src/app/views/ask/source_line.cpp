/*
 * Picks one of twelve whole sentences for translation. The day can be none, today or another day,
 * the count one or more, and an application given or not.
 */
#include "app/views/ask/source_line.h"

#include "app/look/formats.h"

namespace quillory {

QString SourceLine::text(std::size_t count, std::optional<double> day, const std::optional<std::string>& app, double now) {
    // Only a count of exactly one takes the "1 moment" sentences. Every other count, zero
    // included, takes the plural sentence with the formatted number.
    const bool one = count == 1;
    const QString number = Formats::count(static_cast<qint64>(count));
    const QString name = app ? QString::fromStdString(*app) : QString();

    if (!day) {
        if (one) return app ? tr("1 moment from all history, in %1").arg(name) : tr("1 moment from all history");
        return app ? tr("%1 moments from all history, in %2").arg(number, name) : tr("%1 moments from all history").arg(number);
    }
    // Today is judged against `now`; any other day is named by weekday, day and month.
    if (Formats::relativeDay(*day, now) == Formats::RelativeDay::today) {
        if (one) return app ? tr("1 moment from today, in %1").arg(name) : tr("1 moment from today");
        return app ? tr("%1 moments from today, in %2").arg(number, name) : tr("%1 moments from today").arg(number);
    }
    const QString date = Formats::weekdayDayMonth(*day);
    if (one) return app ? tr("1 moment from %1, in %2").arg(date, name) : tr("1 moment from %1").arg(date);
    return app ? tr("%1 moments from %2, in %3").arg(number, date, name) : tr("%1 moments from %2").arg(number, date);
}

}  // namespace quillory
