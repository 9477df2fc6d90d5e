#include "core/store/save_steps.h"
#include "core/store/store_error.h"

#include "store_write_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

using namespace quillory;
using namespace quillory::testing;

namespace {

std::string saveError(HistoryStore& store, const Memory& memory, const Bytes& jpeg) {
    try {
        store.save(memory, jpeg);
    } catch (const StoreError& error) {
        return error.message();
    }
    return "saved";
}

}  // namespace

TEST(Save, StoresThePictureSealedWhenThereIsAKey) {
    struct Case {
        std::optional<ImageVault> vault;
        std::int64_t stored;
    };
    for (const Case& c : {Case{testVault(), 10'032}, Case{std::nullopt, 10'000}}) {
        SCOPED_TRACE(c.stored);
        Library library(c.vault);
        const Bytes jpeg = jpegOf(10'000);
        Memory memory = memoryNamed("a");
        memory.bytes = 5;  // the store sets the size itself
        library.store.save(memory, jpeg);

        const auto file = library.images() / "a.jpg";
        const auto onDisk = readFileBytes(file);
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(static_cast<std::int64_t>(onDisk->size()), c.stored);
        EXPECT_EQ(ImageVault::isSealed(*onDisk), c.vault.has_value());
        if (!c.vault) {
            EXPECT_EQ(*onDisk, jpeg);
        }
        EXPECT_EQ(library.store.picture("a.jpg"), jpeg);
        EXPECT_EQ(permissions(file), 0600u);

        memory.bytes = c.stored;
        EXPECT_EQ(library.store.memories({"a"}), std::vector<Memory>{memory});
        EXPECT_EQ(library.value("SELECT count || ' ' || bytes FROM memory_slots"), "1 " + std::to_string(c.stored));
        EXPECT_EQ(library.matches("worda"), "1");
        EXPECT_EQ(fileNames(library.images()), std::set<std::string>{"a.jpg"});
        EXPECT_TRUE(fileNames(library.pending()).empty());
    }
}

TEST(Save, RefusesBadNamesAndTimesWritingNothing) {
    Library library(testVault());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::string filename;
        double timestamp;
        std::string message;
    };
    const Case cases[] = {
        {"", 1, "Invalid screenshot filename."},
        {".", 1, "Invalid screenshot filename."},
        {"..", 1, "Invalid screenshot filename."},
        {"a/b.jpg", 1, "Invalid screenshot filename."},
        {"a.jpg/", 1, "Invalid screenshot filename."},
        {"../a.jpg", 1, "Invalid screenshot filename."},
        {std::string("a\0b", 3), 1, "Invalid screenshot filename."},
        {"a.jpg", nan, "Invalid screenshot time."},
        {"a.jpg", infinity, "Invalid screenshot time."},
        {"a.jpg", -infinity, "Invalid screenshot time."},
        {"a.jpg", 1e300, "Invalid screenshot time."},
        {"a.jpg", -7e15, "Invalid screenshot time."},
        {"a.jpg", 253402300800.0, "Invalid screenshot time."},
    };
    for (const Case& c : cases) {
        Memory memory = memoryNamed("a", c.timestamp);
        memory.filename = c.filename;
        EXPECT_EQ(saveError(library.store, memory, jpegOf(100)), c.message) << c.filename << " " << c.timestamp;
    }
    EXPECT_TRUE(fileNames(library.images()).empty());
    EXPECT_TRUE(fileNames(library.pending()).empty());
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "0");
}

// SQLite reads some shortest round-trip texts one unit in the last place off; this time is one.
// Read back, it must be the captured instant, and pruning before it must leave it.
TEST(Save, KeepsTheCapturedTimeExactly) {
    const double misread = 1649176170.5595331;
    Library library;
    library.store.save(memoryNamed("a", misread), jpegOf(100));
    EXPECT_EQ(library.store.memories({"a"}).at(0).timestamp, misread);
    library.store.prune(misread);
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "1");
    library.store.prune(std::nextafter(misread, 2e9));
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "0");

    // About one random time in ten thousand would come back changed through shortest texts.
    std::mt19937_64 random(20240309);
    std::uniform_real_distribution<double> instants(1e9, 2.5e9);
    std::vector<Memory> rows;
    for (int i = 0; i < 40'000; ++i) {
        Memory row = memoryNamed("r" + std::to_string(i), instants(random));
        row.text.clear();
        rows.push_back(std::move(row));
    }
    HistoryStoreTesting::insert(library.store, rows);
    std::map<std::string, double> stored;
    for (const auto& m : library.store.fetch("", std::nullopt, std::nullopt, 86'400, false)) stored[m.id] = m.timestamp;
    ASSERT_EQ(stored.size(), rows.size());
    int changed = 0;
    for (const auto& row : rows) changed += stored[row.id] != row.timestamp;
    EXPECT_EQ(changed, 0);
}

TEST(Save, RefusesAnExistingPictureAndLeavesIt) {
    Library library(testVault());
    library.store.save(memoryNamed("a"), jpegOf(500, 1));
    Memory again = memoryNamed("b");
    again.filename = "a.jpg";
    EXPECT_EQ(saveError(library.store, again, jpegOf(700, 2)), "A screenshot with that filename already exists.");
    EXPECT_EQ(library.store.picture("a.jpg"), jpegOf(500, 1));
    EXPECT_EQ(library.value("SELECT group_concat(id) FROM memories"), "a");
    EXPECT_TRUE(fileNames(library.pending()).empty());
}

// The primary key refuses a second memory with the same id: its new picture must not stay.
TEST(Save, RemovesThePictureWhenTheRowIsRefused) {
    Library library(testVault());
    library.store.save(memoryNamed("a"), jpegOf(500));
    Memory twin = memoryNamed("a");
    twin.filename = "other.jpg";
    EXPECT_EQ(saveError(library.store, twin, jpegOf(500)), "UNIQUE constraint failed: memories.id");
    EXPECT_EQ(fileNames(library.images()), std::set<std::string>{"a.jpg"});
    EXPECT_TRUE(fileNames(library.pending()).empty());
}

// Whatever the umask, no file of a save is readable by others, the marker included.
TEST(Save, WritesPrivateFiles) {
    Library library;
    static unsigned markerMode = 0;
    static std::filesystem::path marker;
    marker = library.pending() / "a.jpg";
    SaveSteps::setHook([](SaveSteps::Step step) {
        if (step == SaveSteps::Step::markerWritten) markerMode = permissions(marker);
    });
    const mode_t previous = ::umask(0);
    library.store.save(memoryNamed("a"), jpegOf(100));
    ::umask(previous);
    SaveSteps::setHook(nullptr);
    EXPECT_EQ(markerMode, 0600u);
    EXPECT_EQ(permissions(library.images() / "a.jpg"), 0600u);
}

// Once its temporary file is complete the picture may fail to reach its place (here a folder
// stands under its name, as nothing the store makes would); the save fails, and neither the
// picture nor its temporary file stays behind without a row or a marker.
TEST(Save, LeavesNothingWhenThePictureCannotBePutInPlace) {
    Library library(testVault());
    static std::filesystem::path blocker;
    blocker = library.images() / "a.jpg";
    SaveSteps::setHook([](SaveSteps::Step step) {
        if (step != SaveSteps::Step::temporaryWritten) return;
        std::filesystem::create_directories(blocker / "inside");
    });
    EXPECT_THROW(library.store.save(memoryNamed("a"), jpegOf(100)), std::filesystem::filesystem_error);
    SaveSteps::setHook(nullptr);
    std::filesystem::remove_all(blocker);

    EXPECT_TRUE(std::filesystem::is_empty(library.images()));
    EXPECT_TRUE(fileNames(library.pending()).empty());
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "0");
    library.store.save(memoryNamed("a"), jpegOf(100));  // the name is free again
    EXPECT_EQ(library.store.picture("a.jpg"), jpegOf(100));
}

// Pending is made again when it went missing (with its parents), private like the others.
TEST(Save, MakesAMissingPendingFolder) {
    Library library;
    std::filesystem::remove_all(library.pending());
    library.store.save(memoryNamed("a"), jpegOf(100));
    EXPECT_EQ(permissions(library.pending()), 0700u);
    EXPECT_EQ(library.store.picture("a.jpg"), jpegOf(100));
}

TEST(Save, ReadsPicturesOnlyByPlainNames) {
    Library library;
    library.store.save(memoryNamed("a"), jpegOf(100));
    std::ofstream(library.folder.path() / "secret.txt") << "not a picture";
    for (const char* name : {"../secret.txt", "..", ".", "", "/etc/passwd"}) {
        EXPECT_EQ(library.store.picture(name), std::nullopt) << name;
    }
    EXPECT_EQ(library.store.picture("missing.jpg"), std::nullopt);
}

TEST(Save, ChangingTheKeyAppliesToLaterSaves) {
    Library library;
    library.store.save(memoryNamed("plain"), jpegOf(100));
    library.store.setVault(testVault());
    library.store.save(memoryNamed("sealed"), jpegOf(100));
    EXPECT_FALSE(ImageVault::isSealed(*readFileBytes(library.images() / "plain.jpg")));
    EXPECT_TRUE(ImageVault::isSealed(*readFileBytes(library.images() / "sealed.jpg")));
    EXPECT_EQ(library.store.picture("sealed.jpg"), jpegOf(100));
    EXPECT_EQ(library.store.picture("plain.jpg"), jpegOf(100));
    library.store.setVault(std::nullopt);
    EXPECT_EQ(library.store.vault(), std::nullopt);
}

// A file cut short under the store (another program, a full disk's repair) is damage the save
// notices, although the pages it needs may all still be at hand: nothing more is written into
// it, and the sentence names the end of the file.
TEST(Save, IntoAFileCutShortIsRefusedAsDamage) {
    Library library;
    library.store.save(memoryNamed("a"), jpegOf(100));
    // Long after the library opened, as while recording.
    library.store.waitForCheck();
    const auto database = library.folder.path() / "history.sqlite";
    std::filesystem::resize_file(database, std::filesystem::file_size(database) / 2);
    const std::string cut = fileBytes(database);

    EXPECT_EQ(saveError(library.store, memoryNamed("b", 1'700'000'001), jpegOf(100)),
              "The history database is damaged (the end of the file).");
    EXPECT_EQ(fileNames(library.images()), std::set<std::string>{"a.jpg"});
    EXPECT_TRUE(fileNames(library.pending()).empty());
    EXPECT_EQ(library.store.damagedParts(), std::vector<std::string>{"end"});
    EXPECT_TRUE(fileBytes(database) == cut) << "written into";
}
