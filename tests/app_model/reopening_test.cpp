// A library that could not be opened for a reason that passes by itself (another program held
// its database, the disk was full) is opened again once the reason has passed, without a
// restart: the history lists, the error goes, and recording wanted at launch starts.
#include "app/model/app_model.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/full_disk.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::ModelFixture;

// The spacing of the attempts to open the history again, and a little more.
constexpr double pastTheNextAttempt = 5;

// Another program that keeps the library's database to itself until closed, as an sqlite3
// shell in exclusive locking mode does.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const fs::path& library) {
        sqlite3_open((library / "history.sqlite").c_str(), &db_);
        sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM memory_slots WHERE 0;", nullptr,
                     nullptr, nullptr);
    }
    ~ExclusiveHold() { letGo(); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    void letGo() {
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

TEST(Reopening, AHistoryAnotherProgramHeldAtStartOpensOnceItLetsGo) {
    ModelFixture fixture;
    testing::fill(fixture.library(), 5);
    fixture.settings->values["recordsAtLaunch"] = true;
    ExclusiveHold holder(fixture.library());

    AppModel& model = fixture.start();
    model.setDay(std::nullopt);
    model.workspaceAppeared();
    model.finishedLaunching(false);
    fixture.settle();
    ASSERT_EQ(model.libraryState(), AppModel::LibraryState::unavailable);
    EXPECT_TRUE(model.reopensByItself());
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("History is unavailable: Another program is holding the history database. Nothing in "
                             "it is lost; Quillory can use it again once that program lets go of it."));
    EXPECT_FALSE(model.isRecording());

    holder.letGo();
    fixture.advance(pastTheNextAttempt);
    fixture.settle();
    ASSERT_EQ(model.libraryState(), AppModel::LibraryState::open);
    EXPECT_FALSE(model.reopensByItself());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.whyHistoryIsUnavailable(), std::nullopt);
    EXPECT_EQ(model.historyTrouble(), std::nullopt);
    EXPECT_EQ(model.stats().count, 5);
    EXPECT_EQ(model.memories().size(), 5u);
    EXPECT_TRUE(model.isRecording()) << "recording was wanted at launch";
    model.stop();
}

// A first start on a full disk says so in the owner's words, leaves no empty database behind,
// and opens a new history once the disk has room; recording can then start.
TEST(Reopening, AFirstStartOnAFullDiskSaysSoAndOpensOnceThereIsRoom) {
    testing::FullDisk disk;
    ModelFixture fixture;
    disk.setFull(true);

    AppModel& model = fixture.start();
    model.workspaceAppeared();
    fixture.settle();
    ASSERT_EQ(model.libraryState(), AppModel::LibraryState::unavailable);
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("History is unavailable: The disk is full. Free some space, then start recording again."));
    EXPECT_FALSE(fs::exists(fixture.library() / "history.sqlite"));

    // Still full: it stays as it was, and the owner's dismissal of the error holds.
    model.setErrorMessage(std::nullopt);
    fixture.advance(pastTheNextAttempt);
    EXPECT_EQ(model.libraryState(), AppModel::LibraryState::unavailable);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_FALSE(fs::exists(fixture.library() / "history.sqlite"));

    disk.setFull(false);
    fixture.advance(pastTheNextAttempt);
    fixture.settle();
    ASSERT_EQ(model.libraryState(), AppModel::LibraryState::open);
    EXPECT_EQ(model.whyHistoryIsUnavailable(), std::nullopt);
    EXPECT_TRUE(model.showsFirstRun());
    EXPECT_EQ(model.whyRecordingCannotStart(), std::nullopt);
    model.toggleRecording();
    EXPECT_TRUE(model.isRecording());
    model.stop();
}

// Screenshots saved unencrypted, which the unavailable history's error stood in front of: once
// the history opens, the owner is told of them again.
TEST(Reopening, WhatTheKeyringSaidComesBackOnceTheHistoryOpens) {
    testing::FullDisk disk;
    ModelFixture fixture;
    fixture.keys->failure = 1;
    disk.setFull(true);
    AppModel& model = fixture.start();
    fixture.settle();
    ASSERT_TRUE(model.errorMessage().has_value());
    ASSERT_TRUE(model.errorMessage()->startsWith(QStringLiteral("History is unavailable: ")));

    disk.setFull(false);
    fixture.advance(pastTheNextAttempt);
    ASSERT_EQ(model.libraryState(), AppModel::LibraryState::open);
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Screenshots will be saved unencrypted: ")))
        << model.errorMessage()->toStdString();
}

}  // namespace
}  // namespace quillory
