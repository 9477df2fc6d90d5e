/*
 * Fills a history store with a large synthetic library. layout spreads the requested count over
 * days at the interval's spacing. Generator walks those days from the oldest to today, filling
 * each day's slots with runs of one application and title plus random words. seed draws and
 * encodes one sample JPEG, checks free room with bytesNeeded, then saves every generated memory
 * with that same picture until the count is reached or a stop is requested; summaryLine reports
 * the result.
 */
#include "app/model/scale_library.h"

#include "app/model/fixture_image.h"
#include "app/model/sample_apps.h"
#include "core/capture/window_title.h"
#include "core/text/counts.h"
#include "core/text/file_size.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quillory::ScaleLibrary {

const std::vector<App>& apps() {
    static const std::vector<App> all = {
        {SampleApps::browser.name, SampleApps::browser.bundleID},
        {SampleApps::codeEditor.name, SampleApps::codeEditor.bundleID},
        {SampleApps::notes.name, SampleApps::notes.bundleID},
        {"Evolution", "org.gnome.Evolution"},
        {"Slack", "slack"},
        {"Terminal", "org.gnome.Terminal"},
    };
    return all;
}

const std::vector<std::string_view>& titles() {
    static const std::vector<std::string_view> all = {
        "Quarterly forecast", "Project Aurora \u2014 design notes", "Release checklist",
        "Pull request #482: encrypt the vault", "Invoice 2026-114", "Weekly team sync",
    };
    return all;
}

const std::vector<std::string_view>& vocabulary() {
    static const std::vector<std::string_view> all = {
        "project", "aurora",  "review",    "timeline", "capture", "index",    "search",  "screenshot", "history",
        "privacy", "retention", "display", "keyboard", "release", "budget",   "meeting", "invoice",    "draft",
    };
    return all;
}

namespace {

constexpr double defaultInterval = 30;

// Non-finite, zero or negative spacings fall back to 30 seconds.
double usableInterval(double interval) {
    return std::isfinite(interval) && interval > 0 ? interval : defaultInterval;
}

}  // namespace

// With a 30 s interval, a day holds 86400/30 = 2880 shots, so a count of 10000 takes 3 full days
// plus a fourth for the remaining 1360. A count of zero or less still takes one day, and spacings
// longer than a day still allow one shot per day.
Layout layout(std::int64_t count, double interval) {
    // A spacing so small that a day would hold more screenshots than an int64 counts.
    const double fitting = std::floor(86'400 / usableInterval(interval));
    const std::int64_t perDay = fitting >= 0x1p62 ? (std::int64_t{1} << 62) : std::max<std::int64_t>(1, static_cast<std::int64_t>(fitting));
    const std::int64_t days = count <= 0 ? 1 : std::max<std::int64_t>(1, count / perDay + (count % perDay != 0 ? 1 : 0));
    return {perDay, days};
}

std::string summaryLine(const Summary& summary, double seconds) {
    char elapsed[32];
    // Three decimals, e.g. 1.5 gives "scale: seeded 100 over 1 days in 1.500 s".
    std::snprintf(elapsed, sizeof elapsed, "%.3f", seconds);
    return "scale: seeded " + std::to_string(summary.saved) + " over " + std::to_string(summary.days) + " days in " +
           elapsed + " s\n";
}

// offset_ is one more than the days to go back, so the first nextDay lands on the oldest day, e.g.
// 4 days give today minus 3. slot_ starts full, so the first next() calls nextDay.
Generator::Generator(std::int64_t count, double interval, double now, std::uint64_t randomSeed,
                     std::int64_t pictureBytes, const Calendar& calendar)
    : count_(count),
      interval_(usableInterval(interval)),
      layout_(ScaleLibrary::layout(count, interval)),
      pictureBytes_(pictureBytes),
      calendar_(calendar),
      today_(calendar.date(now)),
      random_(randomSeed),
      // Days before the calendar's first year cannot be computed: they are passed over.
      offset_(std::min<std::int64_t>(layout_.days - 1, static_cast<std::int64_t>((now - Calendar::earliest) / 86'400)) + 1),
      slot_(layout_.perDay) {}

// Days whose start the calendar cannot hold are skipped; after today, it reports that no day is
// left.
bool Generator::nextDay() {
    while (offset_ > 0) {
        --offset_;
        const double start = calendar_.startOf(Calendar::addDays(today_, -static_cast<int>(offset_)));
        if (!Calendar::holds(start)) continue;
        dayStart_ = start;
        slot_ = 0;
        return true;
    }
    return false;
}

std::optional<Memory> Generator::next() {
    if (made_ >= count_) return std::nullopt;
    if (slot_ >= layout_.perDay && !nextDay()) return std::nullopt;
    // A new application, run length and title are drawn only when the current run is used up, so
    // consecutive shots share an application and window title.
    if (runLeft_ == 0) {
        app_ = &apps()[std::uniform_int_distribution<std::size_t>(0, apps().size() - 1)(random_)];
        runLeft_ = std::uniform_int_distribution<int>(shortestRun, longestRun)(random_);
        title_ = titles()[std::uniform_int_distribution<std::size_t>(0, titles().size() - 1)(random_)];
    }
    std::uniform_int_distribution<std::size_t> pickWord(0, vocabulary().size() - 1);
    std::string text;
    text.reserve(wordsPerText * 10);
    for (int w = 0; w < wordsPerText; ++w) {
        if (w > 0) text += ' ';
        text += vocabulary()[pickWord(random_)];
    }

    Memory memory;
    memory.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // Slots are evenly spaced from the day's start, e.g. slot 3 at 30 s lies 90 s after it.
    memory.timestamp = dayStart_ + interval_ * static_cast<double>(slot_);
    memory.appName = app_->name;
    memory.bundleID = app_->bundleID;
    memory.text = std::move(text);
    memory.filename = memory.id + ".jpg";
    memory.bytes = pictureBytes_;
    const std::string named = std::string(title_) + " \u2014 " + std::string(app_->name);
    // An empty title when WindowTitle keeps nothing of the joined name.
    memory.title = WindowTitle::worthKeeping(named, app_->name).value_or(std::string());
    ++slot_;
    ++made_;
    --runLeft_;
    return memory;
}

// Negative picture sizes count as zero, and a product that would overflow gives the int64 maximum
// instead, so the room check then fails rather than wrapping.
std::int64_t bytesNeeded(std::int64_t count, std::int64_t pictureBytes) {
    if (count <= 0) return 0;
    const std::int64_t each = std::max<std::int64_t>(pictureBytes, 0) + bytesBesidePicture;
    if (count > std::numeric_limits<std::int64_t>::max() / each) return std::numeric_limits<std::int64_t>::max();
    return count * each;
}

NoRoom::NoRoom(std::int64_t count, std::int64_t needed, std::int64_t available, const std::filesystem::path& folder)
    : std::runtime_error(text::formattedCount(count) + " screenshots need about " + text::formattedFileSize(needed) +
                         ", and " + folder.string() + " has " + text::formattedFileSize(available) +
                         " free. Ask for fewer screenshots, or free some room there.") {}

std::optional<Summary> seed(HistoryStore& store, ImageProcessor& processor, std::int64_t count, double interval,
                            double now, std::uint64_t randomSeed, std::stop_token stop, const Calendar& calendar,
                            std::optional<std::int64_t> available) {
    const QImage drawn = FixtureImage::draw(SampleApps::text(SampleApps::notes.name), QStringLiteral("Sample"),
                                            {QStringLiteral("Sample content for a large library.")});
    // Gives no summary when the picture cannot be drawn or encoded, and nothing is saved then.
    if (drawn.isNull()) return std::nullopt;
    std::vector<std::uint8_t> jpeg;
    try {
        jpeg = processor.process(FixtureImage::screenImage(drawn), jpegQuality).get().jpeg;
    } catch (...) {
        return std::nullopt;
    }

    const std::int64_t needed = bytesNeeded(count, static_cast<std::int64_t>(jpeg.size()));
    if (!available) {
        // Without a caller's figure, the free room on the store's filesystem is used, capped to
        // the int64 range.
        const std::filesystem::space_info space = std::filesystem::space(store.root());
        available = static_cast<std::int64_t>(std::min<std::uintmax_t>(space.available, std::numeric_limits<std::int64_t>::max()));
    }
    if (needed > *available) throw NoRoom(count, needed, *available, store.root().parent_path());

    Generator generator(count, interval, now, randomSeed, static_cast<std::int64_t>(jpeg.size()), calendar);
    Summary summary{0, generator.layout().days};
    // The stop token is checked before each save, so an early stop still reports the saves made
    // and the planned number of days.
    while (!stop.stop_requested()) {
        const auto memory = generator.next();
        if (!memory) break;
        store.save(*memory, jpeg);
        ++summary.saved;
    }
    return summary;
}

}  // namespace quillory::ScaleLibrary
