// A large generated history for trying the application at scale: N screenshots sharing one
// picture, one every S seconds from the oldest day up to today, in runs of one application
// and window title with random words as their text.
#pragma once

#include "core/imaging/image_processor.h"
#include "core/store/history_store.h"
#include "core/time/local_calendar.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::ScaleLibrary {

struct App {
    std::string_view name;
    std::string_view bundleID;
};

// What a run of screenshots is made of: one application, one title, the words of the texts.
const std::vector<App>& apps();
const std::vector<std::string_view>& titles();
const std::vector<std::string_view>& vocabulary();

inline constexpr double jpegQuality = 0.4;
inline constexpr int wordsPerText = 90;
inline constexpr int shortestRun = 5;
inline constexpr int longestRun = 40;

// How many screenshots fit in a day at the spacing (at least one) and over how many days the
// count spreads (at least one).
struct Layout {
    std::int64_t perDay = 1;
    std::int64_t days = 1;
};
Layout layout(std::int64_t count, double interval);

// The screenshots of a scale library in saving order, oldest first, without their picture:
// the application, title and words of each, its time, the size of the shared picture.
class Generator {
public:
    // Choices are drawn from a generator seeded with `randomSeed`; a spacing that is not a
    // positive number counts as 30 seconds.
    Generator(std::int64_t count, double interval, double now, std::uint64_t randomSeed, std::int64_t pictureBytes,
              const Calendar& calendar = Calendar());

    const Layout& layout() const { return layout_; }
    // The next screenshot, or none once `count` were made.
    std::optional<Memory> next();

private:
    // Moves to the next day that can hold a screenshot; false when there is none.
    bool nextDay();

    std::int64_t count_;
    double interval_;
    Layout layout_;
    std::int64_t pictureBytes_;
    Calendar calendar_;
    CivilDate today_;
    std::mt19937_64 random_;
    std::int64_t made_ = 0;
    std::int64_t offset_;        // days before today of the current day
    double dayStart_ = 0;
    std::int64_t slot_;          // of the current day; perDay when the day is full
    const App* app_ = nullptr;
    std::string_view title_;
    int runLeft_ = 0;            // runs carry over from one day to the next
};

struct Summary {
    std::int64_t saved = 0;
    std::int64_t days = 1;
};

// "scale: seeded N over D days in T s" and a line feed, T being the seconds seeding took.
std::string summaryLine(const Summary& summary, double seconds);

// What one screenshot takes on disk beside its picture file: its row, its text and their share
// of the full-text index.
inline constexpr std::int64_t bytesBesidePicture = 4096;
// The room `count` screenshots with pictures of `pictureBytes` take.
std::int64_t bytesNeeded(std::int64_t count, std::int64_t pictureBytes);

// A library that would not fit where it is made.
class NoRoom : public std::runtime_error {
public:
    NoRoom(std::int64_t count, std::int64_t needed, std::int64_t available, const std::filesystem::path& folder);
};

// Saves the screenshots of a Generator with one picture drawn and encoded for all of them.
// None when that picture could not be encoded: nothing is saved then. NoRoom is thrown, and
// nothing saved, when the file system of the store's folder has less room free than the
// screenshots need (`available` stands in for that file system's free room in tests).
// The first failing save stops seeding and is thrown; what was saved before stays. A stop
// request ends seeding between two screenshots.
std::optional<Summary> seed(HistoryStore& store, ImageProcessor& processor, std::int64_t count, double interval,
                            double now, std::uint64_t randomSeed, std::stop_token stop = {},
                            const Calendar& calendar = Calendar(), std::optional<std::int64_t> available = std::nullopt);

}  // namespace quillory::ScaleLibrary
