// Stretches of work written by hand for the timeline lens's tests: memories at given times and
// a Session over them with the applications, titles and keywords a test names.
#pragma once

#include "app/views/timeline/session_row.h"
#include "core/retrieval/day_sessions.h"
#include "core/time/local_calendar.h"
#include "support/qt_print.h"

#include <QString>

#include <ostream>

#include <string>
#include <vector>

namespace quillory::testing {

// An instant on the fixture's Thursday, 2026-03-05, in the test's time zone.
inline double thursday(int hour, int minute, double second = 0) {
    return Calendar().instant(CivilDate{2026, 3, 5}, hour, minute, second);
}

// Each memory made here has an id of its own.
inline Memory memoryAt(double timestamp, const std::string& app = "Notes") {
    static int serial = 0;
    Memory memory;
    memory.id = QStringLiteral("A11CE000-0000-4000-8000-%1").arg(++serial, 12, 10, QLatin1Char('0')).toStdString();
    memory.timestamp = timestamp;
    memory.appName = app;
    memory.bundleID = "org.example." + app;
    memory.filename = memory.id + ".jpg";
    return memory;
}

// `count` memories spread evenly from `start` to `end`.
inline Session stretch(double start, double end, int count, std::vector<std::string> apps = {"Notes"},
                       std::vector<std::string> titles = {}, std::vector<std::string> keywords = {}) {
    Session session;
    session.start = start;
    session.end = end;
    for (int i = 0; i < count; ++i) {
        const double t = count == 1 ? start : start + (end - start) * i / (count - 1);
        session.memories.push_back(memoryAt(t, apps.empty() ? std::string("Notes") : apps.front()));
    }
    session.id = session.memories.empty() ? "empty" : session.memories.front().id;
    for (const std::string& app : apps) session.apps.push_back(SessionApp{app, "org.example." + app, 1});
    session.titles = std::move(titles);
    session.keywords = std::move(keywords);
    return session;
}

// Lays the row out at `width` and shows it, as the list does with the rows it builds.
inline void showRow(SessionRow& row, int width) {
    row.resize(width, row.heightForWidth(width));
    row.show();
}

}  // namespace quillory::testing

// Readable QStrings in failure messages.
