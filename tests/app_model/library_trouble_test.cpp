// A library in trouble: a damaged database page, a database emptied beside its pictures, and
// pictures sealed under a key the keyring no longer holds. The owner is told what happened
// and how many screenshots are on disk; nothing more is written into a damaged file, and an
// empty list over pictures on disk never passes for a first run.
#include "app/model/app_model.h"
#include "core/store/history_store.h"
#include "core/store/image_vault.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::damage;
using testing::fill;
using testing::ModelFixture;

AppModel& startShowing(ModelFixture& fixture) {
    AppModel& model = fixture.start();
    model.setDay(std::nullopt);
    model.workspaceAppeared();
    fixture.advance(0.18);
    return model;
}

// One damaged table or index: what can still be read shows, recording stops and cannot start
// again, and the owner learns what is damaged and how many screenshots are on disk.
TEST(LibraryTrouble, ADamagedPageStopsRecordingAndSaysWhatIsDamaged) {
    struct Case {
        const char* object;
        bool listShows;
        bool totalsShow;
        const char* part;
    };
    const Case cases[] = {
        {"memories", false, true, "the list of screenshots"},
        {"memories_time", false, true, "the time index"},
        {"memory_slots", true, false, "the totals"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.object);
        ModelFixture fixture;
        fill(fixture.library(), 5);
        damage(fixture.library(), row.object);

        AppModel& model = startShowing(fixture);
        fixture.settle();
        EXPECT_TRUE(model.libraryDamaged());
        EXPECT_TRUE(model.offersLibraryFolder());
        ASSERT_TRUE(model.errorMessage().has_value());
        const std::string message = model.errorMessage()->toStdString();
        EXPECT_NE(message.find("The history database is damaged"), std::string::npos) << message;
        EXPECT_NE(message.find(row.part), std::string::npos) << message;
        EXPECT_EQ(message.find("sqlite"), std::string::npos) << "a name of SQLite's own: " << message;
        EXPECT_NE(message.find("5 screenshots are on disk in " + (fixture.library() / "Images").string()),
                  std::string::npos)
            << message;
        EXPECT_EQ(model.memories().size(), row.listShows ? 5u : 0u);
        EXPECT_EQ(model.stats().count, row.totalsShow ? 5 : 0);
        EXPECT_FALSE(model.showsFirstRun());

        model.toggleRecording();
        EXPECT_FALSE(model.isRecording()) << "nothing more is written into a damaged file";
    }
}

// Choosing to record where it cannot start answers with the reason the window and the tray
// show beside the choice, and records nothing.
TEST(LibraryTrouble, RecordingThatCannotStartSaysWhyWhenChosen) {
    for (const testing::CannotRecord& state : testing::statesWhereRecordingCannotStart()) {
        SCOPED_TRACE(state.name);
        ModelFixture fixture;
        AppModel& model = testing::startIn(fixture, state);
        fixture.settle();
        model.toggleRecording();
        fixture.settle();
        EXPECT_FALSE(model.isRecording());
        EXPECT_EQ(model.status(), QStringLiteral("Recording did not start: ") + state.reason);
    }
}

// Damage that the first reading does not meet but tidying does: the owner hears that the
// database is damaged, not that pictures could not be encrypted, and the pictures saved
// before encryption stay as they are.
TEST(LibraryTrouble, DamageFoundAfterTheFirstReadingIsToldAsDamageAndNothingIsSealed) {
    ModelFixture fixture;
    fill(fixture.library(), 5);
    damage(fixture.library(), "embeddings");
    const auto plainPictures = [&fixture] {
        int plain = 0;
        for (const auto& file : HistoryStore::files(fixture.library() / "Images")) {
            const auto bytes = readFileBytes(file);
            if (bytes && !ImageVault::isSealed(*bytes)) ++plain;
        }
        return plain;
    };

    AppModel& model = startShowing(fixture);
    fixture.advance(2);
    fixture.settle();
    ASSERT_TRUE(model.vault().has_value());
    EXPECT_TRUE(model.libraryDamaged());
    ASSERT_TRUE(model.errorMessage().has_value());
    const std::string message = model.errorMessage()->toStdString();
    EXPECT_TRUE(message.starts_with("The history database is damaged (")) << message;
    EXPECT_EQ(plainPictures(), 5);
}

// With the store open and no row, pictures on disk still rule out the first-run steps; a
// library that could not be opened never shows them.
TEST(LibraryTrouble, FirstRunShowsOnlyForAnOpenLibraryWithNoPictures) {
    {
        ModelFixture fixture;
        AppModel& model = startShowing(fixture);
        EXPECT_TRUE(model.showsFirstRun()) << "a new library";
    }
    {
        ModelFixture fixture;
        HistoryStore{fixture.library()};
        std::ofstream(fixture.library() / "Images" / "stray.jpg") << "jpeg";
        AppModel& model = startShowing(fixture);
        EXPECT_EQ(model.stats().count, 0);
        EXPECT_FALSE(model.showsFirstRun()) << "pictures on disk";
    }
    {
        ModelFixture fixture;
        std::ofstream(fixture.library()) << "a file where the library folder belongs";
        AppModel& model = startShowing(fixture);
        EXPECT_FALSE(model.showsFirstRun()) << "no library";
    }
}

// A database emptied beside its pictures is not opened: nothing is recorded, the owner is told
// how many screenshots the folder holds and may open it.
TEST(LibraryTrouble, AnEmptyDatabaseBesidePicturesIsNotRecordedInto) {
    ModelFixture fixture;
    fill(fixture.library(), 3);
    fs::resize_file(fixture.library() / "history.sqlite", 0);

    AppModel& model = startShowing(fixture);
    EXPECT_EQ(model.libraryState(), AppModel::LibraryState::unavailable);
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_NE(model.errorMessage()->toStdString().find("the library folder holds 3 screenshots"), std::string::npos)
        << model.errorMessage()->toStdString();
    EXPECT_TRUE(model.offersLibraryFolder());
    EXPECT_FALSE(model.showsFirstRun());
    model.toggleRecording();
    EXPECT_FALSE(model.isRecording());
    EXPECT_EQ(fs::file_size(fixture.library() / "history.sqlite"), 0u);
}

// A database removed beside its pictures is the emptied database's case: no new library is
// made in its place, the owner is told how many screenshots the folder holds and may open it.
TEST(LibraryTrouble, AMissingDatabaseBesidePicturesIsNotMadeAnew) {
    ModelFixture fixture;
    fill(fixture.library(), 3);
    for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"})
        fs::remove(fixture.library() / name);

    AppModel& model = startShowing(fixture);
    EXPECT_EQ(model.libraryState(), AppModel::LibraryState::unavailable);
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("History is unavailable: The history database is missing, but the library folder holds "
                             "3 screenshots. Nothing will be recorded until the database is back or the screenshots "
                             "are moved elsewhere."));
    EXPECT_TRUE(model.offersLibraryFolder());
    EXPECT_FALSE(model.showsFirstRun());
    model.toggleRecording();
    EXPECT_FALSE(model.isRecording());
    EXPECT_FALSE(fs::exists(fixture.library() / "history.sqlite"));
}

// Pending linked to a folder of documents: tidying interrupted saves would remove them all.
// The library is not opened, the owner reads why, and the documents stay.
TEST(LibraryTrouble, ALinkedLibraryFolderIsRefusedAndWhatItPointsAtStays) {
    ModelFixture fixture;
    fill(fixture.library(), 2);
    const fs::path documents = fixture.folder.path() / "Documents";
    fs::create_directories(documents);
    std::ofstream(documents / "photo.jpg") << "a photo";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(documents / "photo.jpg", old);
    fs::remove_all(fixture.library() / "Pending");
    fs::create_directory_symlink(documents, fixture.library() / "Pending");

    AppModel& model = startShowing(fixture);
    fixture.advance(120);
    EXPECT_EQ(model.libraryState(), AppModel::LibraryState::unavailable);
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("History is unavailable: %1 is a link, not a real folder. Quillory keeps its history "
                             "only in real folders that belong to you, so it leaves this one as it is.")
                  .arg(QString::fromStdString((fixture.library() / "Pending").string())));
    EXPECT_FALSE(model.showsFirstRun());
    EXPECT_TRUE(fs::exists(documents / "photo.jpg"));
}

// One damaged page: the start-up reads, finds the damage and then writes nothing into the
// file, neither a frame of the log nor a checkpoint when the library closes.
TEST(LibraryTrouble, NothingIsWrittenIntoADamagedDatabase) {
    ModelFixture fixture;
    fill(fixture.library(), 5);
    damage(fixture.library(), "memories");
    const auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes(fixture.library() / "history.sqlite");

    AppModel& model = startShowing(fixture);
    fixture.advance(120);
    ASSERT_TRUE(model.libraryDamaged());
    fixture.release();
    EXPECT_TRUE(bytes(fixture.library() / "history.sqlite") == before) << "the damaged file changed";
    EXPECT_EQ(bytes(fixture.library() / "history.sqlite-wal").size(), 0u) << "frames in the log";
}

// A history that cannot change is never written into: deleting the selected screenshot or all
// history, and removing the expired ones when asked, answer with the reason instead, and each
// returns the message it showed; the removal after a capture says nothing.
TEST(LibraryTrouble, NothingIsDeletedFromAHistoryThatCannotChangeAndWhatWasAskedForSaysWhy) {
    for (const testing::CannotRecord& state : testing::statesWhereTheHistoryCannotChange()) {
        SCOPED_TRACE(state.name);
        ModelFixture fixture;
        fixture.settings->values["retentionDays"] = QStringLiteral("1");
        ModelServices services = fixture.services();
        state.prepare(fixture, services);
        const auto bytes = [](const fs::path& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string before = bytes(fixture.library() / "history.sqlite");
        AppModel& model = fixture.start(std::move(services));
        model.setDay(std::nullopt);
        model.workspaceAppeared();
        fixture.advance(0.18);
        fixture.settle();
        EXPECT_EQ(model.historyTrouble(), state.reason);
        const auto said = [&model] { return model.errorMessage().value_or(QString()); };

        model.setErrorMessage(std::nullopt);
        auto removal = model.applyRetention(false);
        fixture.settle();
        EXPECT_EQ(model.errorMessage(), std::nullopt) << "the run after a capture says nothing";
        ASSERT_TRUE(removal.isReady());
        EXPECT_EQ(QCoro::waitFor(removal), std::nullopt);

        removal = model.applyRetention(true);
        fixture.settle();
        EXPECT_EQ(said(), QStringLiteral("Could not remove expired history: ") + state.reason);
        ASSERT_TRUE(removal.isReady());
        EXPECT_EQ(QCoro::waitFor(removal), said());

        if (!model.memories().empty()) {
            model.setSelectedID(model.memories().front().id);
            const auto deletion = model.deleteSelected();
            fixture.settle();
            EXPECT_EQ(said(), QStringLiteral("Could not delete the screenshot: ") + state.reason);
        }

        auto deletion = model.deleteAll();
        fixture.settle();
        EXPECT_EQ(said(), QStringLiteral("Could not delete history: ") + state.reason);
        ASSERT_TRUE(deletion.isReady());
        EXPECT_EQ(QCoro::waitFor(deletion), said());

        fixture.release();
        EXPECT_TRUE(bytes(fixture.library() / "history.sqlite") == before) << "the database changed";
        EXPECT_EQ(HistoryStore::files(fixture.library() / "Images").size(), 5u) << "a picture went";
    }
}

// Pictures sealed under a key the keyring no longer holds: a new key is made for new pictures,
// and the owner learns why the old ones will not open.
TEST(LibraryTrouble, PicturesSealedUnderALostKeyAreCountedBeforeANewKeyIsMade) {
    struct Case {
        int sealed;
        bool keyInKeyring;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {3, false, QStringLiteral("3 screenshots were sealed with a key this keyring does not hold.")},
        {1, false, QStringLiteral("1 screenshot was sealed with a key this keyring does not hold.")},
        {0, false, std::nullopt},
        {3, true, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.sealed);
        ModelFixture fixture;
        ImageVault::Key lost{};
        lost.fill(9);
        const ImageVault old(lost);
        HistoryStore{fixture.library()};
        for (int i = 0; i < row.sealed; ++i) {
            const Bytes sealed = old.sealed(Bytes{0xFF, 0xD8, 0xFF, 0xE0});
            std::ofstream(fixture.library() / "Images" / ("old-" + std::to_string(i) + ".jpg"), std::ios::binary)
                .write(reinterpret_cast<const char*>(sealed.data()), static_cast<std::streamsize>(sealed.size()));
        }
        std::ofstream(fixture.library() / "Images" / "plain.jpg") << "\xFF\xD8\xFF\xE0 plain";
        if (row.keyInKeyring) {
            fixture.keys->items[{"local.brenok.desktop.images", "library"}] = Bytes(lost.begin(), lost.end());
        }

        const AppModel& model = fixture.start();
        ASSERT_TRUE(model.vault().has_value()) << "new pictures are still sealed";
        EXPECT_EQ(model.errorMessage(), row.message);
    }
}

// Counts of screenshots in what the owner reads about a library in trouble are grouped as the
// locale groups them: "1,234 screenshots", never "1234 screenshots".
TEST(LibraryTrouble, CountsOfScreenshotsOnDiskAreGrouped) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        std::string said;
    };
    const Case cases[] = {
        {"the list of screenshots damaged", [](const fs::path& library) { damage(library, "memories"); },
         "1,234 screenshots are on disk in "},
        {"the database gone",
         [](const fs::path& library) {
             for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"})
                 fs::remove(library / name);
         },
         "the library folder holds 1,234 screenshots."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ModelFixture fixture;
        fill(fixture.library(), 4);
        for (int i = 0; i < 1230; ++i) {
            std::ofstream(fixture.library() / "Images" / ("planted-" + std::to_string(i) + ".jpg")) << "jpeg";
        }
        row.prepare(fixture.library());
        const AppModel& model = startShowing(fixture);
        fixture.settle();
        ASSERT_TRUE(model.errorMessage().has_value());
        EXPECT_NE(model.errorMessage()->toStdString().find(row.said), std::string::npos)
            << model.errorMessage()->toStdString();
    }
}

}  // namespace
}  // namespace quillory
