// A busy working day in the owner's library, planted before the model opens it: seven
// stretches today (Thursday 2026-03-05 in Berlin, the fake clock moved to 18:30) and two
// yesterday, from a single screenshot to a run longer than the longest stretch (so the
// grouping cuts it and the second half carries straight on), with up to seven applications,
// several window titles and words that set each stretch apart. Every screenshot has a real
// picture of its window, so thumbnails show something a person can judge.
#pragma once

#include "app/model/fixture_image.h"
#include "app/views/pictures/picture_work.h"
#include "core/store/history_store.h"
#include "core/time/local_calendar.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace quillory::testing {

struct BusyWindow {
    const char* app;
    const char* bundleID;
    const char* title;
    // A run of this many screenshots before the stretch moves to its next window.
    int run;
};

struct BusyStretch {
    int dayOffset;
    int hour;
    int minute;
    int screenshots;
    int every;  // seconds between screenshots
    std::vector<BusyWindow> windows;
    const char* words;  // what the screenshots read, besides their title
};

inline const std::vector<BusyStretch>& busyStretches() {
    static const BusyWindow mail{"Mail", "org.gnome.Evolution", "Inbox — 3 unread", 5};
    static const BusyWindow slack{"Slack", "com.slack.Slack", "#design-review", 4};
    static const BusyWindow calendar{"Calendar", "org.gnome.Calendar", "Week 10", 3};
    static const BusyWindow builder{"Builder", "org.gnome.Builder", "capture_store.cpp", 5};
    static const BusyWindow terminal{"Terminal", "org.gnome.Terminal", "zsh — ~/aurora", 3};
    static const BusyWindow docs{"Firefox", "firefox", "C++ coroutines — Documentation", 4};
    static const BusyWindow inkscape{"Inkscape", "org.inkscape.Inkscape", "Timeline — Session cards", 6};
    static const BusyWindow lunch{"Firefox", "firefox", "Lunch menu — Café Central", 1};
    static const BusyWindow notes{"Notes", "org.gnome.Notes", "Friday review", 3};
    static const BusyWindow row{"Builder", "org.gnome.Builder", "session_row.cpp", 4};
    static const BusyWindow access{"Firefox", "firefox", "Accessibility — GNOME Human Interface Guidelines", 3};
    static const BusyWindow aurora{"Slack", "com.slack.Slack", "#aurora", 2};
    static const BusyWindow feedback{"Mail", "org.gnome.Evolution", "Re: Beta feedback from the field team", 3};
    static const BusyWindow tests{"Terminal", "org.gnome.Terminal", "zsh — tests", 2};
    static const BusyWindow sketch{"Inkscape", "org.inkscape.Inkscape", "Timeline — Spacing", 2};
    static const BusyWindow release{"Terminal", "org.gnome.Terminal", "zsh — release", 4};
    static const BusyWindow pull{"Firefox", "firefox", "Quillory — Pull request #42: session rows", 3};
    static const BusyWindow chat{"Slack", "com.slack.Slack", "#releases", 2};
    static const BusyWindow plan{"Notes", "org.gnome.Notes", "Sprint plan", 5};
    static const BusyWindow store{"Builder", "org.gnome.Builder", "history_store.cpp", 6};

    static const std::vector<BusyStretch> all = {
        {0, 8, 41, 22, 110, {mail, slack, calendar}, "Roadmap quarterly standup Priya invoice planning"},
        // 70 minutes: longer than the longest stretch, so the grouping cuts it.
        {0, 9, 35, 36, 120, {builder, terminal, docs}, "actor async migration SQLite FTS5 index"},
        {0, 11, 5, 6, 120, {inkscape}, "spacing gutter rail card padding"},
        {0, 12, 58, 1, 60, {lunch}, "soup lentil risotto dessert"},
        {0, 14, 2, 25, 140, {notes, row, access, aurora, feedback, tests, sketch}, "feedback beta Orca contrast"},
        {0, 16, 20, 4, 60, {release}, "tag release changelog sign"},
        {0, 17, 45, 12, 30, {pull, chat}, "review approve merge conflicts"},
        {-1, 10, 0, 12, 100, {plan, docs}, "sprint estimate backlog"},
        {-1, 15, 30, 8, 90, {store}, "vacuum checkpoint WAL"},
    };
    return all;
}

// The wall clock the busy day is seen from: 18:30 on the fixture's Thursday.
inline double busyDayEvening(const Calendar& calendar = Calendar()) {
    return calendar.instant(CivilDate{2026, 3, 5}, 18, 30, 0);
}

// Plants the busy day in the fixture's library and moves its clock to the evening. Call before
// start().
inline void plantBusyDay(ModelFixture& fixture) {
    const Calendar calendar;
    fixture.clock->setNow(busyDayEvening(calendar));
    HistoryStore store(fixture.library());
    // One picture per window, saved again for each of its screenshots.
    std::map<std::string, std::vector<std::uint8_t>> pictures;
    const auto pictureOf = [&](const BusyWindow& window) -> const std::vector<std::uint8_t>& {
        const std::string key = std::string(window.app) + "/" + window.title;
        auto found = pictures.find(key);
        if (found == pictures.end()) {
            const QImage drawn = FixtureImage::draw(QString::fromUtf8(window.app), QString::fromUtf8(window.title),
                                                    {QString::fromUtf8(window.title), QStringLiteral("Project Aurora")});
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            drawn.save(&buffer, "JPG", 70);
            found = pictures.emplace(key, std::vector<std::uint8_t>(data.begin(), data.end())).first;
        }
        return found->second;
    };
    int serial = 0;
    for (const BusyStretch& stretch : busyStretches()) {
        const CivilDate date = Calendar::addDays(CivilDate{2026, 3, 5}, stretch.dayOffset);
        const double start = calendar.instant(date, stretch.hour, stretch.minute, 0);
        int window = 0, inRun = 0;
        for (int i = 0; i < stretch.screenshots; ++i) {
            const BusyWindow& shown = stretch.windows[static_cast<std::size_t>(window)];
            Memory memory;
            memory.id = QStringLiteral("5E551000-0000-4000-8000-%1").arg(++serial, 12, 10, QLatin1Char('0')).toStdString();
            memory.timestamp = start + i * stretch.every;
            memory.appName = shown.app;
            memory.bundleID = shown.bundleID;
            memory.title = shown.title;
            memory.text = std::string(shown.title) + " " + stretch.words + " Project Aurora";
            memory.filename = memory.id + ".jpg";
            const auto& jpeg = pictureOf(shown);
            memory.bytes = static_cast<std::int64_t>(jpeg.size());
            store.save(memory, jpeg);
            if (++inRun == shown.run) {
                inRun = 0;
                window = (window + 1) % static_cast<int>(stretch.windows.size());
            }
        }
    }
}

// Runs the event loop until every thumbnail asked for is decoded and shown.
inline void settlePictures() {
    ASSERT_TRUE(spinUntil([] { return PictureWork::pending() == 0; })) << "picture decoding did not settle";
    QCoreApplication::processEvents();
}

}  // namespace quillory::testing
