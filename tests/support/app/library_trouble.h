// Libraries and desktops in trouble for the model's, the window's and the tray's tests:
// screenshots planted in a library, one damaged page of a table or index, a database that is a
// hard link of a file elsewhere, and the states in which recording cannot start.
#pragma once

#include "app/model/model_services.h"
#include "core/capture/screen_backend.h"
#include "core/store/history_store.h"
#include "support/app/fake_clock.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QString>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace quillory::testing {

// `count` screenshots saved a minute apart, the newest at `newest` (a minute before the fake
// clock's now), with their picture files.
inline void fill(const std::filesystem::path& library, int count, double newest = FakeClock().now() - 60) {
    HistoryStore store(library);
    for (int i = 0; i < count; ++i) {
        Memory memory;
        memory.id = "m-" + std::to_string(i);
        memory.timestamp = newest - 60.0 * i;
        memory.appName = "Terminal";
        memory.text = "make test";
        memory.filename = memory.id + ".jpg";
        const Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0, 'j', 'p', 'e', 'g'};
        store.save(memory, jpeg);
    }
}

// Breaks the first page of a table or index of a closed library: its page type byte becomes
// one no page has, as one flipped byte on disk would.
inline void damage(const std::filesystem::path& library, const std::string& object) {
    const std::filesystem::path database = library / "history.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema WHERE name = ?",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, object.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW) << object;
    const sqlite3_int64 page = sqlite3_column_int64(statement, 0);
    const sqlite3_int64 size = sqlite3_column_int64(statement, 1);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    ASSERT_GT(page, 1);
    std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((page - 1) * size);
    file.put('\x7F');
}

// Gives the closed library's database a second name in `elsewhere`, as a backup tool that
// hard-links its copies would.
inline void hardLinkDatabase(const std::filesystem::path& library, const std::filesystem::path& elsewhere) {
    std::filesystem::create_directories(elsewhere.parent_path());
    std::filesystem::create_hard_link(library / "history.sqlite", elsewhere);
}

// A state in which recording cannot start, over a library of five screenshots, and the reason
// the window and the tray give beside "Start recording".
struct CannotRecord {
    const char* name;
    // Readies the library and the desktop before the model is made.
    std::function<void(ModelFixture&, ModelServices&)> prepare;
    QString reason;
    // What the owner can do about it, which the whole reason says and the short one leaves out;
    // empty where there is nothing to do but copy what is left.
    QString instruction = {};
};

inline std::vector<CannotRecord> statesWhereRecordingCannotStart() {
    return {
        {"the database a hard link",
         [](ModelFixture& fixture, ModelServices&) {
             fill(fixture.library(), 5);
             hardLinkDatabase(fixture.library(), fixture.folder.path() / "Backup" / "history.sqlite");
         },
         QStringLiteral("History is unavailable."),
         QStringLiteral("To keep using this history, put a plain copy of the file in its place.")},
        {"the database damaged",
         [](ModelFixture& fixture, ModelServices&) {
             fill(fixture.library(), 5);
             damage(fixture.library(), "memories");
         },
         QStringLiteral("The history database is damaged.")},
        {"the GNOME Shell extension turned off",
         [](ModelFixture& fixture, ModelServices&) {
             fill(fixture.library(), 5);
             fixture.screen->setUnavailable("The Quillory extension for GNOME Shell is turned off. Turn it on in the "
                                            "Extensions app to record.");
         },
         QStringLiteral("The Quillory extension for GNOME Shell is turned off."),
         QStringLiteral("Turn it on in the Extensions app to record.")},
        {"KWin refusing its screenshots",
         [](ModelFixture& fixture, ModelServices& services) {
             fill(fixture.library(), 5);
             services.desktop =
                 DesktopFound::describe({SessionKind::wayland, "KDE", nullptr, {WaylandLack::kwinScreenshotsRefused}});
             fixture.screen->setUnavailable(services.desktop.offReason->toStdString());
         },
         QStringLiteral("KWin refused Quillory its screenshots."),
         QStringLiteral("start Quillory from the application menu.")},
    };
}

// The states in which the history cannot change (so neither can recording start), over a
// library of five screenshots, with the reason the controls give that would change it: the
// library refused, its database damaged where the list is read and the totals are not, and
// where the totals are read and the list is not.
inline std::vector<CannotRecord> statesWhereTheHistoryCannotChange() {
    return {
        statesWhereRecordingCannotStart()[0],
        {"the totals damaged",
         [](ModelFixture& fixture, ModelServices&) {
             fill(fixture.library(), 5);
             damage(fixture.library(), "memory_slots");
         },
         QStringLiteral("The history database is damaged.")},
        statesWhereRecordingCannotStart()[1],
    };
}

// Makes the fixture's model in `state`, settled.
inline AppModel& startIn(ModelFixture& fixture, const CannotRecord& state) {
    ModelServices services = fixture.services();
    state.prepare(fixture, services);
    return fixture.start(std::move(services));
}

}  // namespace quillory::testing
