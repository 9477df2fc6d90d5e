// The sample history of demo mode: sixteen fictional screenshots over today and the days
// one, two and four days before, drawn in memory, read and saved like captured ones.
#pragma once

#include "core/imaging/image_processor.h"
#include "core/store/history_store.h"
#include "core/time/local_calendar.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace quillory::DemoLibrary {

// One fictional window; `lines` are drawn into it, the first one large.
struct Template {
    QString app;
    QString bundleID;
    QString title;
    QStringList lines;
};

// The four windows, in the order the fixtures take them.
const std::vector<Template>& templates();

// One screenshot of the sample history.
struct Fixture {
    int dayOffset;            // calendar days from today, zero or negative
    double secondsIntoDay;    // after the start of that day
    std::size_t templateIndex;
};

// The sixteen screenshots in saving order: nine today, four yesterday, two the day before,
// one four days ago; 09:00 and then every 2,260 seconds within a day, the templates in turn.
const std::vector<Fixture>& fixtures();

inline constexpr double jpegQuality = 0.78;
// Only the browser's screenshots carry a page address.
inline constexpr auto researchLink = "https://example.com/research/visual-memory";

// The picture of a template, with the page address in the browser's window and `clock` in
// the desktop's top bar.
QImage picture(const Template& window, const QString& clock = QStringLiteral("09:00"));

// Draws, reads and saves the sixteen screenshots around the day of `now`, one after the
// other. The first failure stops seeding and is thrown; what was saved before stays.
void seed(HistoryStore& store, ImageProcessor& processor, double now, const Calendar& calendar = Calendar());

}  // namespace quillory::DemoLibrary
