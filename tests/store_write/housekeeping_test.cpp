#include "core/store/store_error.h"

#include "store_write_support.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <functional>

using namespace quillory;
using namespace quillory::testing;

namespace {

void touch(const std::filesystem::path& file, const std::string& content = "x") { std::ofstream(file) << content; }

// Sets a file's modification time `seconds` into the past.
void age(const std::filesystem::path& file, double seconds) {
    timeval now {};
    gettimeofday(&now, nullptr);
    const timeval then{now.tv_sec - static_cast<time_t>(seconds), now.tv_usec};
    const timeval times[2] = {then, then};
    ::utimes(file.c_str(), times);
}

}  // namespace

TEST(Reconcile, BringsInterruptedSavesToNothingOrDone) {
    Library library;
    // An old marker without a row: its picture and leftovers of writing it go.
    touch(library.images() / "lost.jpg");
    touch(library.images() / "lost.jpg.tmp-abc123");
    touch(library.images() / "lost.jpg.");
    touch(library.pending() / "lost.jpg");
    age(library.pending() / "lost.jpg", 120);
    // An old marker whose row was committed: only the marker goes.
    library.store.save(memoryNamed("done"), jpegOf(100));
    touch(library.pending() / "done.jpg", "");
    age(library.pending() / "done.jpg", 120);
    // A young marker: a save may still be running.
    touch(library.images() / "young.jpg");
    touch(library.pending() / "young.jpg", "");
    age(library.pending() / "young.jpg", 10);
    // Not a leftover of "lost.jpg": the name only begins the same.
    touch(library.images() / "lost.jpgx");

    EXPECT_EQ(library.store.reconcile(60), 3);
    EXPECT_EQ(fileNames(library.images()), (std::set<std::string>{"done.jpg", "young.jpg", "lost.jpgx"}));
    EXPECT_EQ(fileNames(library.pending()), std::set<std::string>{"young.jpg"});
    EXPECT_EQ(library.store.picture("done.jpg"), jpegOf(100));
}

// A marker "shot" without a row must not take "shot.jpg" along when a memory owns that file.
TEST(Reconcile, KeepsAnotherMemorysPicture) {
    Library library;
    Memory owner = memoryNamed("owner");
    owner.filename = "shot.jpg";
    library.store.save(owner, jpegOf(100));
    touch(library.images() / "shot");
    touch(library.pending() / "shot");
    age(library.pending() / "shot", 120);

    EXPECT_EQ(library.store.reconcile(60), 1);
    EXPECT_EQ(fileNames(library.images()), std::set<std::string>{"shot.jpg"});
    EXPECT_TRUE(fileNames(library.pending()).empty());
}

// Sealing writes a temporary copy beside the picture and renames it over; ended between the
// two, the copy has no marker. An old one goes; a young one, or a memory's own file, stays.
TEST(Reconcile, RemovesTemporaryCopiesOfAnInterruptedSealing) {
    Library library;
    library.store.save(memoryNamed("a"), jpegOf(100));
    Memory owner = memoryNamed("owner");
    owner.filename = "notes.tmp-abcdef";
    library.store.save(owner, jpegOf(100));
    const struct {
        const char* name;
        double age;
    } files[] = {
        {"a.jpg.tmp-Q1w2E3", 120}, {"gone.jpg.tmp-zZ9yX8", 120}, {"b.jpg.tmp-zZ9yX8", 10},
        {"c.jpg.tmp-abc", 120},    {"d.jpg.tmp-ab_d.f", 120},     {"notes.tmp-abcdef", 120},
    };
    for (const auto& file : files) {
        if (file.name != owner.filename) touch(library.images() / file.name);
        age(library.images() / file.name, file.age);
    }

    EXPECT_EQ(library.store.reconcile(60), 2);
    EXPECT_EQ(fileNames(library.images()), (std::set<std::string>{"a.jpg", "b.jpg.tmp-zZ9yX8", "c.jpg.tmp-abc",
                                                                   "d.jpg.tmp-ab_d.f", "notes.tmp-abcdef"}));
    EXPECT_EQ(library.store.picture("notes.tmp-abcdef"), jpegOf(100));
}

TEST(Reconcile, DropsVectorsOfMissingMemories) {
    Library library;
    library.store.save(memoryNamed("a"), jpegOf(100));
    library.store.saveEmbeddings({{"a", Vector({1, 0})}}, "m");
    library.database.exec("INSERT INTO embeddings VALUES ('gone', 'm', x'003c'), ('gone', 'n', x'003c')");
    EXPECT_EQ(library.store.reconcile(60), 0);
    EXPECT_EQ(library.value("SELECT group_concat(id || ':' || model) FROM embeddings"), "a:m");
}

TEST(Seal, SealsPlainPicturesInBatches) {
    Library library;
    for (int i = 0; i < 5; ++i) library.store.save(memoryNamed("m" + std::to_string(i), 1'700'000'000 + i), jpegOf(1000, i));
    EXPECT_EQ(library.store.sealExistingPictures(2), 0);  // no key yet

    library.store.setVault(testVault());
    for (int expected : {2, 2, 1, 0}) EXPECT_EQ(library.store.sealExistingPictures(2), expected);

    for (int i = 0; i < 5; ++i) {
        const std::string name = "m" + std::to_string(i) + ".jpg";
        const auto onDisk = readFileBytes(library.images() / name);
        ASSERT_TRUE(onDisk);
        EXPECT_TRUE(ImageVault::isSealed(*onDisk)) << name;
        EXPECT_EQ(library.store.picture(name), jpegOf(1000, i));
        EXPECT_EQ(permissions(library.images() / name), 0600u);
    }
    EXPECT_EQ(library.value("SELECT group_concat(DISTINCT bytes) FROM memories"), "1032");
    EXPECT_EQ(library.value("SELECT sum(bytes) FROM memory_slots"), "5160");
}

TEST(Seal, SealsEveryPlainFileOnce) {
    Library library(testVault());
    const Bytes alreadySealed = testVault().sealed(jpegOf(50));
    const Bytes unknownSealed = testVault(9).sealed(jpegOf(50));  // another key's file is left as it is
    const std::pair<const char*, Bytes> files[] = {
        {"one", {1}}, {"three", {'B', 'N', 'K'}}, {"stray.jpg", jpegOf(40)},
        {"sealed", alreadySealed}, {"foreign", unknownSealed}, {"empty", {}},
    };
    for (const auto& [name, bytes] : files) {
        std::ofstream(library.images() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(library.store.sealExistingPictures(200), 3);
    EXPECT_EQ(library.store.sealExistingPictures(200), 0);
    EXPECT_EQ(library.store.picture("one"), Bytes{1});
    EXPECT_EQ(library.store.picture("three"), (Bytes{'B', 'N', 'K'}));
    EXPECT_EQ(library.store.picture("stray.jpg"), jpegOf(40));
    EXPECT_EQ(readFileBytes(library.images() / "sealed"), alreadySealed);
    EXPECT_EQ(readFileBytes(library.images() / "foreign"), unknownSealed);
    EXPECT_EQ(readFileBytes(library.images() / "empty"), Bytes{});
}

// The two sizes change together or not at all: the totals keep agreeing with the rows.
TEST(Seal, UpdatesBothSizesOrNeither) {
    Library library;
    library.store.save(memoryNamed("a"), jpegOf(1000));
    library.database.exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON memories BEGIN SELECT RAISE(ABORT, 'refused'); END");
    library.store.setVault(testVault());
    try {
        library.store.sealExistingPictures(10);
        ADD_FAILURE() << "sealed";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.message(), "refused");
    }
    EXPECT_EQ(library.value("SELECT bytes FROM memories"), "1000");
    EXPECT_EQ(library.value("SELECT bytes FROM memory_slots"), "1000");
    EXPECT_EQ(library.store.picture("a.jpg"), jpegOf(1000));

    // The store goes on working.
    library.database.exec("DROP TRIGGER refuse");
    library.store.save(memoryNamed("b"), jpegOf(10));
    EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "2");
}

// Pending removed while recording was off holds no marker: every operation that looks into it
// goes on without it, and a save makes it again. A link in its place, even one to nowhere, is
// no missing folder: it is refused and left as it is.
TEST(MissingPending, IsAnEmptyOneAndALinkInItsPlaceIsRefused) {
    struct Operation {
        const char* name;
        std::function<void(Library&)> run;
        std::function<void(Library&)> check;  // after a run without Pending
    };
    const Operation operations[] = {
        {"deleting all history", [](Library& library) { library.store.deleteAll(); },
         [](Library& library) {
             EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "0");
             EXPECT_TRUE(fileNames(library.images()).empty());
         }},
        {"tidying", [](Library& library) { EXPECT_EQ(library.store.reconcile(60), 1); },
         [](Library& library) {
             EXPECT_EQ(fileNames(library.images()), (std::set<std::string>{"a.jpg", "b.jpg"}));
             EXPECT_EQ(library.value("SELECT group_concat(id) FROM embeddings"), "a");
         }},
        {"saving", [](Library& library) { library.store.save(memoryNamed("c"), jpegOf(100)); },
         [](Library& library) {
             EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "3");
             EXPECT_TRUE(std::filesystem::is_directory(library.pending()));
             EXPECT_TRUE(fileNames(library.pending()).empty());
         }},
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(linked ? "Pending a link to nowhere" : "Pending gone");
            Library library;
            library.store.save(memoryNamed("a"), jpegOf(100));
            library.store.save(memoryNamed("b"), jpegOf(100));
            library.store.saveEmbeddings({{"a", Vector({1, 0})}}, "m");
            library.database.exec("INSERT INTO embeddings VALUES ('gone', 'm', x'003c')");
            touch(library.images() / "c.jpg.tmp-Q1w2E3");
            age(library.images() / "c.jpg.tmp-Q1w2E3", 120);
            std::filesystem::remove(library.pending());
            if (linked) std::filesystem::create_directory_symlink(library.folder.path() / "Elsewhere", library.pending());

            if (!linked) {
                operation.run(library);
                operation.check(library);
                continue;
            }
            EXPECT_THROW(operation.run(library), StoreError);
            EXPECT_TRUE(std::filesystem::is_symlink(library.pending()));
            EXPECT_FALSE(std::filesystem::exists(library.folder.path() / "Elsewhere"));
            EXPECT_EQ(library.value("SELECT count(*) FROM memories"), "2");
        }
    }
}
