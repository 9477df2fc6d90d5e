// Libraries of many screenshots for the tests of the lists, planted before the model opens
// them, a model over one with its main window counted open (so that it lists), and a piece of
// the window built over a model and shown.
#pragma once

#include "app/model/app_model.h"
#include "app/views/workspace/workspace_state.h"
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "core/time/local_calendar.h"
#include "support/app/model_fixture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillory::testing {

// What the planted screenshots read: screens of mail, a terminal and a document, each with
// "report" somewhere in it.
inline std::string plantedText(std::size_t i) {
    static const std::vector<std::string> texts = {
        "Inbox 14 unread\nRe: quarterly report draft for review\nHi team, attached is the latest version of the "
        "quarterly report with the revised revenue figures and the updated forecast for next year. Please send "
        "your comments by Friday so that we can close it.",
        "$ make test\n[ 42%] Building CXX object src/core/CMakeFiles/core.dir/store.cpp.o\nAll 318 tests passed. "
        "Coverage report written to build/coverage/index.html",
        "Report",
        "Meeting notes — product review\nAttendees: Ana, Bruno, Chen\nAgenda: roadmap, hiring, the customer report "
        "from last week and what it says about onboarding. Action items: Chen writes the summary; Ana books the "
        "room for the follow-up.",
        "Expense report March: taxi 24.50, hotel 312.00, dinner with the client 86.20. Total 422.70, submitted for "
        "approval.",
    };
    return texts[i % texts.size()] + " #" + std::to_string(i);
}

// `count` screenshots `apart` seconds apart, the newest `apart` seconds before the fixture
// clock's now, each reading one of plantedText().
inline void plantScreenshots(const ModelFixture& fixture, std::size_t count, double apart) {
    HistoryStore store(fixture.library());
    const double now = fixture.clock->now();
    std::vector<Memory> memories;
    memories.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Memory memory;
        memory.id = "planted-" + std::to_string(i);
        memory.timestamp = now - apart * static_cast<double>(count - i);
        static const std::vector<std::pair<std::string, std::string>> apps = {
            {"Thunderbird", "org.mozilla.Thunderbird"}, {"Terminal", "org.gnome.Terminal"}, {"Files", "org.gnome.Nautilus"},
            {"Text Editor", "org.gnome.TextEditor"}, {"Firefox", "org.mozilla.firefox"}};
        memory.appName = apps[i % apps.size()].first;
        memory.bundleID = apps[i % apps.size()].second;
        memory.text = plantedText(i);
        memory.filename = memory.id + ".jpg";
        memory.bytes = 1000;
        memories.push_back(std::move(memory));
    }
    HistoryStoreTesting::insert(store, memories);
}

// Starts the fixture's model and counts a main window open, so that refreshes read the list.
inline AppModel& startListing(ModelFixture& fixture) {
    AppModel& model = fixture.start();
    model.workspaceAppeared();
    fixture.settle();
    return model;
}

// A library of `count` screenshots ten minutes apart, listed across days (no day filter): more
// than a first reading lists, so that older ones can still be listed.
inline AppModel& startAcrossDays(ModelFixture& fixture, std::size_t count) {
    plantScreenshots(fixture, count, 600);
    AppModel& model = startListing(fixture);
    model.setDay(std::nullopt);
    fixture.advance(0.18);
    return model;
}

// Saves a screenshot taken now, reading `text`, and lets the model read the list again.
inline void addNewestScreenshot(ModelFixture& fixture, AppModel& model, const std::string& text) {
    Memory memory;
    memory.id = "newest";
    memory.timestamp = fixture.clock->now();
    memory.appName = "Files";
    memory.text = text;
    memory.filename = "newest.jpg";
    const std::array<std::uint8_t, 4> jpeg{0xFF, 0xD8, 0xFF, 0xD9};
    model.store()->save(memory, jpeg);
    ModelTask::start([model = &model](CancelToken) { return model->refresh(); });
    fixture.settle();
}

// A piece of the window (built as the window builds it) over `model`, at `size`, shown.
template <typename Piece>
struct Shown {
    Shown(AppModel& model, QSize size) : piece(model, state) {
        piece.resize(size);
        piece.show();
    }
    WorkspaceState state;
    Piece piece;
};

// The start of the day of `now` and of the day before.
struct Days {
    explicit Days(double now) {
        const Calendar calendar;
        today = calendar.startOfDay(now);
        yesterday = calendar.startOfDay(calendar.addingDays(today, -1));
    }
    double today;
    double yesterday;
};

}  // namespace quillory::testing
