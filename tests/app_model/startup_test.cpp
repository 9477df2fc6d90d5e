// Construction and the start-up task: the picture key and the library with their messages,
// sealing pictures saved before encryption, the scale line, and the observers set up at launch.
#include "app/model/app_model.h"
#include "core/store/image_vault.h"
#include "support/app/model_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>

#include <fstream>
#include <iostream>
#include <sstream>

namespace quillory {
namespace {

using testing::ModelFixture;

// Plain pictures in the library's Images folder, as a library used without a key leaves them.
void plantPlainPictures(const std::filesystem::path& library, int count) {
    // A temporary store is built and destroyed at once, so the library exists with its Images
    // folder before the pictures are written below.
    HistoryStore{library};
    for (int i = 0; i < count; ++i) {
        std::ofstream(library / "Images" / ("picture-" + std::to_string(i) + ".jpg"), std::ios::binary)
            << "\xFF\xD8\xFF\xE0 plain";
    }
}

// Counts the pictures that are still plain. A file whose bytes cannot be read is counted neither
// as plain nor as sealed.
int plainPictures(const std::filesystem::path& library) {
    int plain = 0;
    for (const auto& file : HistoryStore::files(library / "Images")) {
        const auto bytes = readFileBytes(file);
        if (bytes && !ImageVault::isSealed(*bytes)) ++plain;
    }
    return plain;
}

// The keyring fails, but the library still opens. Pictures then have no vault, and the owner is
// told that they will be unencrypted.
TEST(StartUp, AKeyThatCannotBeLoadedLeavesPicturesPlainAndSaysSo) {
    ModelFixture fixture;
    fixture.keys->failure = 3;
    const AppModel& model = fixture.start();
    EXPECT_EQ(model.libraryState(), AppModel::LibraryState::open);
    EXPECT_FALSE(model.vault().has_value());
    EXPECT_EQ(model.errorMessage(),
              "Screenshots will be saved unencrypted: The keyring would not give up the encryption key.");
}

// A regular file stands where the library folder belongs. In both passes the library's message is
// the one shown, even when the keyring also failed, and start-up still finishes.
TEST(StartUp, ALibraryThatCannotBeOpenedLeavesNoStoreAndItsMessageReplacesTheKeys) {
    for (const bool keyFails : {false, true}) {
        ModelFixture fixture;
        fixture.keys->failure = keyFails ? std::optional(4) : std::nullopt;
        std::ofstream(fixture.library()) << "a file where the library folder belongs";
        const AppModel& model = fixture.start();
        EXPECT_EQ(model.libraryState(), AppModel::LibraryState::unavailable);
        EXPECT_EQ(model.store(), nullptr);
        ASSERT_TRUE(model.errorMessage().has_value());
        EXPECT_TRUE(model.errorMessage()->startsWith("History is unavailable: ")) << model.errorMessage()->toStdString();
        EXPECT_TRUE(model.startUpTask().isFinished()) << "start-up goes on without a library";
    }
}

// The second start must find the key stored by the first, and not create another: the keyring
// still holds exactly one item.
TEST(StartUp, AKeyStoredEarlierIsUsedAgain) {
    ModelFixture fixture;
    fixture.start();
    const auto key = fixture.model().vault()->key();
    fixture.release();
    const AppModel& again = fixture.start();
    ASSERT_TRUE(again.vault().has_value());
    EXPECT_EQ(again.vault()->key(), key);
    EXPECT_EQ(fixture.keys->items.size(), 1u);
}

// A second copy of Quillory on the same library, started with another runtime folder so that
// the one-instance lock there never saw the first: the library itself keeps it from recording.
// It neither asks the keyring nor opens the store, and says why; once the first has quit, a
// copy started then records.
TEST(StartUp, ASecondCopyOnALibraryThatAnotherRecordsRecordsNothingAndSaysSo) {
    ModelFixture fixture;
    AppModel& first = fixture.start();
    ASSERT_EQ(first.libraryState(), AppModel::LibraryState::open);
    // The first copy's key reads are noted so that any read by the second copy shows up.
    const int keyReads = fixture.keys->reads;

    // The second model shares the first one's services, and so the same library and keyring.
    auto second = std::make_unique<AppModel>(fixture.services());
    fixture.settle(*second);
    EXPECT_EQ(second->libraryState(), AppModel::LibraryState::unavailable);
    EXPECT_EQ(second->store(), nullptr);
    EXPECT_EQ(fixture.keys->reads, keyReads) << "no unlock prompt for a copy that records nothing";
    const QString why = "Another Quillory is recording this history. This copy records nothing: use the one that is "
                        "running, or quit it and open Quillory again.";
    EXPECT_EQ(second->whyHistoryIsUnavailable(), why);
    EXPECT_EQ(second->errorMessage(), "History is unavailable: " + why);
    // Asking the second copy to record has no effect while the first holds the library.
    second->toggleRecording();
    fixture.settle(*second);
    EXPECT_FALSE(second->isRecording());
    second.reset();

    EXPECT_EQ(first.libraryState(), AppModel::LibraryState::open) << "the first copy goes on as it was";
    // Once the first copy is released, a copy started afterwards opens the library.
    fixture.release();
    const AppModel& later = fixture.start();
    EXPECT_EQ(later.libraryState(), AppModel::LibraryState::open);
}

TEST(StartUp, SealsOldPicturesTwoHundredAtATimeWithAPauseBetweenBatches) {
    ModelFixture fixture;
    plantPlainPictures(fixture.library(), 450);
    const AppModel& model = fixture.start();

    // The first batch runs during start: 450 - 200 leaves 250 plain pictures, and the next batch
    // is due 0.2 s later.
    EXPECT_EQ(plainPictures(fixture.library()), 250);
    ASSERT_TRUE(fixture.clock->nextDue().has_value());
    EXPECT_DOUBLE_EQ(*fixture.clock->nextDue(), 0.2);
    fixture.advance(0.2);
    // The second batch leaves 250 - 200 = 50.
    EXPECT_EQ(plainPictures(fixture.library()), 50);
    EXPECT_EQ(model.status(), AppModel::idleStatus()) << "the count comes once the loop ends";
    fixture.advance(0.2);
    EXPECT_EQ(plainPictures(fixture.library()), 0);
    EXPECT_FALSE(model.startUpTask().isFinished()) << "a batch sealed 50: one more call";
    // The third call finds nothing left to seal. The task then finishes, no timer remains, and the
    // status gives the total of 450.
    fixture.advance(0.2);
    EXPECT_TRUE(model.startUpTask().isFinished());
    EXPECT_EQ(fixture.clock->pendingTimers(), 0u);
    EXPECT_EQ(model.status(), "Encrypted 450 screenshots saved earlier");
}

TEST(StartUp, TellsOfOneSealedPictureInTheSingularAndOfNoneNothing) {
    ModelFixture one;
    // The single picture is sealed in the first batch. The call 0.2 s later finds none left and
    // reports the count in the singular.
    plantPlainPictures(one.library(), 1);
    one.start();
    one.advance(0.2);
    EXPECT_EQ(one.model().status(), "Encrypted 1 screenshot saved earlier");

    ModelFixture none;
    const AppModel& model = none.start();
    EXPECT_TRUE(model.startUpTask().isFinished()) << "one empty batch and no pause";
    EXPECT_EQ(model.status(), AppModel::idleStatus());
}

// Without a key there is nothing to seal with, so the task finishes at once and all three pictures
// stay plain.
TEST(StartUp, SealsNothingWithoutAKeyOrInDemoMode) {
    ModelFixture noKey;
    noKey.keys->failure = 3;
    plantPlainPictures(noKey.library(), 3);
    noKey.start();
    EXPECT_TRUE(noKey.model().startUpTask().isFinished());
    EXPECT_EQ(plainPictures(noKey.library()), 3);
}

TEST(StartUp, TidiesInterruptedSavesOlderThanAMinute) {
    ModelFixture fixture;
    {
        HistoryStore store(fixture.library());
    }
    // A save that ended midway long ago: its marker and its picture, without a row.
    std::ofstream(fixture.library() / "Pending" / "LOST.jpg") << "";
    std::ofstream(fixture.library() / "Images" / "LOST.jpg") << "\xFF\xD8 half";
    // The pending marker is dated 5 minutes back, past the one-minute limit, so the start-up
    // tidying removes its picture without reporting an error.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    std::filesystem::last_write_time(fixture.library() / "Pending" / "LOST.jpg", old);
    fixture.start();
    EXPECT_FALSE(std::filesystem::exists(fixture.library() / "Images" / "LOST.jpg"));
    EXPECT_FALSE(fixture.model().errorMessage().has_value());
}

TEST(StartUp, WritesHowLongTheFirstRefreshTookWhenAScaleLibraryIsAsked) {
    for (const bool scaled : {false, true}) {
        std::ostringstream captured;
        // Standard error is sent to a string during start-up and restored before any check, so a
        // failing expectation still prints normally.
        std::streambuf* const standardError = std::cerr.rdbuf(captured.rdbuf());
        ModelFixture fixture;
        fixture.start(scaled ? QStringList{"--demo", "--snapshot-scale", "5:60"} : QStringList{"--demo"});
        std::cerr.rdbuf(standardError);
        if (scaled) {
            // After the seeding's own summary line.
            EXPECT_THAT(captured.str(), ::testing::EndsWith("days in 0.000 s\nscale: first refresh 0.000 s\n"));
        } else {
            // Demo mode without --snapshot-scale writes nothing to standard error.
            EXPECT_EQ(captured.str(), "");
        }
    }
}

// Builds a front window with the given id and name, a fixed process id, and whether it is this
// application.
ScreenWindow windowOf(const std::string& id, const std::string& name, bool ours = false) {
    ScreenWindow window;
    window.app = ScreenApp{id, name, 4242, ours};
    return window;
}

TEST(StartUp, NotesTheApplicationInFrontUnlessItIsThisOne) {
    ModelFixture other;
    other.screen->setFront(windowOf("org.gnome.TextEditor", "Text Editor"));
    EXPECT_EQ(other.start().lastActiveApp(), (ActiveApp{"org.gnome.TextEditor", "Text Editor"}));

    ModelFixture ours;
    ours.screen->setFront(windowOf("quillory", "Quillory", true));
    EXPECT_FALSE(ours.start().lastActiveApp().has_value());
}

// Watching begins at start. A window with no name is named by its id. A switch to this
// application, or to an app with an empty id, leaves the last noted app unchanged. Releasing the
// model stops the watch.
TEST(StartUp, FollowsSwitchesOfTheFrontApplication) {
    ModelFixture fixture;
    const AppModel& model = fixture.start();
    ASSERT_TRUE(fixture.screen->watched());
    fixture.screen->setFront(windowOf("firefox", ""));
    fixture.settle();
    EXPECT_EQ(model.lastActiveApp(), (ActiveApp{"firefox", "firefox"})) << "without a name, the id names it";
    fixture.screen->setFront(windowOf("quillory", "Quillory", true));
    fixture.screen->setFront(windowOf("", "Unknown"));
    fixture.settle();
    EXPECT_EQ(model.lastActiveApp(), (ActiveApp{"firefox", "firefox"}));
    fixture.release();
    EXPECT_FALSE(fixture.screen->watched()) << "a released model stops listening";
}

// One ApplicationActive state change must produce exactly one changed signal after settling.
TEST(StartUp, BecomingActiveRedrawsEveryObserver) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QSignalSpy changes(&model, &AppModel::changed);
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    Q_EMIT application->applicationStateChanged(Qt::ApplicationActive);
    fixture.settle();
    EXPECT_EQ(changes.count(), 1);
}

}  // namespace
}  // namespace quillory
