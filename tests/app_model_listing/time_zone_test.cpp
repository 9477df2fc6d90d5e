// The system's time zone changing while the model runs (a laptop's automatic zone on a
// journey, timedatectl set-timezone): today, the listed day, the totals by day and the times
// the status tells follow the new zone.
//
// The change is made as the system makes it: TZ stands for /etc/localtime and is changed
// without telling the C library, which keeps the zone it read until someone asks it to look
// again; then the session layer's notification is posted.
#include "listing_support.h"

#include "core/time/date_format.h"

#include <cstdlib>
#include <set>

namespace quillory {
namespace {

using namespace quillory::testing;

void systemZoneBecomes(const char* zone, ModelFixture& fixture) {
    setenv("TZ", zone, 1);
    fixture.workspace->post(std::string(timeZoneChangedNotification));
    fixture.settle();
    fixture.advance(0.18);
}

QString shortTime(double t) { return QString::fromStdString(formatDateTime(t, DateStyle::none, DateStyle::shortened)); }

std::vector<double> dayKeys(const AppModel& model) {
    std::vector<double> keys;
    for (const auto& [day, count] : model.stats().days) keys.push_back(day);
    return keys;
}

struct ZoneJourney {
    const char* from;
    const char* to;
    // The moment the zone changes.
    double now;
};

// Screenshots of the last two days before `now`, every three hours, newest first.
std::vector<Memory> lastTwoDays(double now) {
    std::vector<Memory> memories;
    for (int i = 0; i < 16; ++i) memories.push_back(memoryAt("z-" + std::to_string(i), now - 600 - 3 * 3600.0 * i));
    return memories;
}

TEST(TimeZone, TodayTheListTheTotalsAndTheStatusFollowTheSystemsZone) {
    const ZoneJourney journeys[] = {
        // Thursday 03:38 in Berlin is Wednesday 21:38 in New York.
        {"Europe/Berlin", "America/New_York", utc(2026, 3, 5, 2, 38)},
        // Thursday 11:00 in New York is Friday 01:00 in Tokyo.
        {"America/New_York", "Asia/Tokyo", utc(2026, 3, 5, 16)},
        // Across the date line, and to a zone half an hour off the hour.
        {"Pacific/Auckland", "Pacific/Honolulu", utc(2026, 3, 5, 5)},
        {"Europe/London", "Asia/Kolkata", utc(2026, 3, 5, 20)},
        // The same offsets now (Berlin and Paris): nothing moves.
        {"Europe/Berlin", "Europe/Paris", utc(2026, 3, 5, 12)},
    };
    for (const ZoneJourney& journey : journeys) {
        SCOPED_TRACE(std::string(journey.from) + " -> " + journey.to);
        const ScopedTimeZone home(journey.from);
        const std::vector<Memory> library = lastTwoDays(journey.now);
        const double pauseEnd = journey.now + 5 * 3600;

        // What the model must show once it follows the new zone.
        double today = 0;
        std::vector<std::string> listed;
        std::set<double> days;
        QString paused;
        {
            const ScopedTimeZone there(journey.to);
            const Calendar calendar;
            today = calendar.startOfDay(journey.now);
            for (const Memory& memory : library) {
                if (calendar.dayInterval(today)->contains(memory.timestamp)) listed.push_back(memory.id);
                days.insert(calendar.startOfDay(memory.timestamp));
            }
            paused = QStringLiteral("Paused until ") + shortTime(pauseEnd);
        }

        ModelFixture fixture;
        fixture.clock->setNow(journey.now);
        fill(fixture.library(), library);
        AppModel& model = startShowing(fixture);
        model.resumePause(pauseEnd);
        model.setQuestion(QStringLiteral("plain words"));
        finish(fixture, model.ask());
        ASSERT_EQ(model.dateTitle(), QStringLiteral("Today"));

        systemZoneBecomes(journey.to, fixture);
        EXPECT_EQ(model.day(), today);
        EXPECT_EQ(model.dateTitle(), QStringLiteral("Today"));
        EXPECT_EQ(ids(model.memories()), listed);
        EXPECT_EQ(dayKeys(model), std::vector<double>(days.begin(), days.end()));
        EXPECT_EQ(model.status(), paused);
        EXPECT_EQ(model.askedDay(), today) << "asked of today, it is of today still";
    }
}

TEST(TimeZone, AChosenDayAndTheDayOfAQuestionKeepTheirDates) {
    const ScopedTimeZone home("Europe/Berlin");
    constexpr CivilDate chosen{2026, 3, 2};
    constexpr CivilDate asked{2026, 3, 3};
    const double now = utc(2026, 3, 5, 2, 38);
    std::vector<Memory> library;
    double chosenThere = 0;
    double askedThere = 0;
    {
        const ScopedTimeZone there("America/New_York");
        // Both ends of 2 March in New York: the last is 3 March in Berlin.
        for (const auto& [id, hour] : {std::pair{"early", 0}, std::pair{"late", 23}}) {
            library.push_back(memoryAt(id, Calendar().instant(chosen, hour, 30, 0)));
        }
        chosenThere = Calendar().startOf(chosen);
        askedThere = Calendar().startOf(asked);
    }

    ModelFixture fixture;
    fixture.clock->setNow(now);
    fill(fixture.library(), library);
    AppModel& model = startShowing(fixture);
    model.setDay(Calendar().startOf(asked));
    model.setQuestion(QStringLiteral("plain words"));
    finish(fixture, model.ask());
    model.setDay(Calendar().startOf(chosen));
    fixture.advance(0.18);
    ASSERT_EQ(ids(model.memories()), std::vector<std::string>{"early"});

    systemZoneBecomes("America/New_York", fixture);
    EXPECT_EQ(model.day(), chosenThere);
    EXPECT_EQ(model.dateTitle(), QStringLiteral("March 2"));
    EXPECT_EQ(ids(model.memories()), (std::vector<std::string>{"late", "early"}));
    EXPECT_EQ(model.askedDay(), askedThere);
}

}  // namespace
}  // namespace quillory
