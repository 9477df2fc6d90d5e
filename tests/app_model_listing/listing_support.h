// Libraries filled with rows for the listing, navigation and deletion tests, and a way to run
// one of the model's operations to its end.
#pragma once

#include "app/model/app_model.h"
#include "core/store/history_store_testing.h"
#include "core/time/local_calendar.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <string>
#include <vector>

namespace quillory::testing {

// The fake clock's start: 2026-03-05 09:00 in Berlin.
inline double fakeNow() { return FakeClock().now(); }

inline double at(CivilDate date, int hour, int minute = 0) { return Calendar().instant(date, hour, minute, 0); }

inline Memory memoryAt(const std::string& id, double timestamp, const std::string& app = "Firefox",
                       const std::string& text = "plain words") {
    Memory memory;
    memory.id = id;
    memory.timestamp = timestamp;
    memory.appName = app;
    memory.bundleID = "org.example." + app;
    memory.text = text;
    memory.filename = id + ".jpg";
    memory.bytes = 1000;
    return memory;
}

// `count` memories `spacing` seconds apart, newest first: "<prefix>-0" is stamped `newest`.
inline std::vector<Memory> series(const std::string& prefix, int count, double newest, double spacing = 60) {
    std::vector<Memory> memories;
    memories.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        memories.push_back(memoryAt(prefix + "-" + std::to_string(i), newest - spacing * i));
    }
    return memories;
}

// Rows as they are, without picture files (deleting a missing picture is no error).
inline void insert(HistoryStore& store, const std::vector<Memory>& memories) {
    HistoryStoreTesting::insert(store, memories);
}

// Rows in the library before the model opens it.
inline void fill(const std::filesystem::path& library, const std::vector<Memory>& memories) {
    HistoryStore store(library);
    insert(store, memories);
}

// Runs the rest of an operation the model started and checks that it ended.
template <typename Result>
void finish(ModelFixture& fixture, const QCoro::Task<Result>& task) {
    fixture.settle();
    EXPECT_TRUE(task.isReady()) << "the operation is still waiting";
}

// A model whose main window is shown, with its first list read.
inline AppModel& startShowing(ModelFixture& fixture) {
    AppModel& model = fixture.start();
    model.workspaceAppeared();
    fixture.settle();
    return model;
}

inline std::vector<std::string> ids(const std::vector<Memory>& memories) {
    std::vector<std::string> out;
    for (const auto& memory : memories) out.push_back(memory.id);
    return out;
}

}  // namespace quillory::testing
